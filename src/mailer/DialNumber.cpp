#include "mailer/DialNumber.h"

#include <cctype>
#include <string_view>

namespace {
bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
}  // namespace

std::string CanonicalNumber(const std::string& number) {
  if (!number.starts_with('+')) return {};
  size_t i = 1;
  while (i < number.size() && Digit(number[i])) ++i;
  std::string canonical = number.substr(0, i) + " ";
  while (i < number.size() && !Digit(number[i]) && number[i] != '(') ++i;
  const std::string rest = number.substr(i);
  const size_t dash = rest.find('-');
  if (rest.find('(') != std::string::npos) return canonical + rest;
  if (dash != std::string::npos) return canonical + "(" + rest.substr(0, dash) + ") " + rest.substr(dash + 1);
  return canonical + "() " + rest;
}

std::string DialString(const std::string& number) {
  std::string dial;
  for (char c : number) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (Digit(c) || std::string_view(",W*#PT").find(upper) != std::string_view::npos) dial += upper;
  }
  return dial;
}

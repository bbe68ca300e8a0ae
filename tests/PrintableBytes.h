#pragma once
// Bytes as one line of printable ASCII, others as \xHH: how parameterised
// tests name their cases, the same in every build.
#include <cstdio>
#include <string>
#include <string_view>

inline std::string PrintableBytes(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    out += escaped;
  }
  return out + "\"";
}

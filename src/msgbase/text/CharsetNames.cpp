/*
 * Translates between CHRS kludge names and character set codes. A name is matched, ignoring ASCII
 * case, against a fixed alias table, and a code is turned into the CHRS value written for it by
 * its position in a second table.
 */
#include "msgbase/text/CharsetNames.h"

#include <array>

namespace {

struct TNameCode {
  std::string_view Name;
  uint8_t Code;
};

// Several aliases share a code (IBMPC, ASCII, PC-8 and CP437 all give meIBMPC). Entries must stay
// upper case, because EqualsUpper raises only its first argument.
constexpr std::array<TNameCode, 18> NamesToCodes{{
    {"IBMPC", meIBMPC},      {"ASCII", meIBMPC},       {"PC-8", meIBMPC},
    {"CP437", meIBMPC},      {"LATIN-1", meLatin1},    {"ISO-8859-1", meLatin1},
    {"+7_FIDO", meCP866},    {"CP866", meCP866},       {"UTF-8", meUTF8},
    {"CP895", meKamenicky},  {"CP850", meCP850},       {"LATIN-2", meLatin2},
    {"ISO-8859-2", meLatin2}, {"CP852", meCP852},      {"CP1250", meCP1250},
    {"CP1251", meCP1251},    {"CP1252", meCP1252},     {"CP10000", meCP10000},
}};

// Indexed by code, so entries follow TFidoMessageEncoding: code 5 gives "UTF-8 4", and codes 0 and
// 1 write nothing.
constexpr std::array<std::string_view, 14> ChrsValues{
    "", "", "IBMPC 2", "LATIN-1 2", "CP866 2", "UTF-8 4", "CP895 2",
    "CP850 2", "LATIN-2 2", "CP852 2", "CP1250 2", "CP1251 2", "CP1252 2", "CP10000 2"};

// Only a-z are raised, so any other byte must match exactly, and a length difference is never a
// match.
bool EqualsUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

}  // namespace

uint8_t CharsetByName(std::string_view name) {
  for (const TNameCode& entry : NamesToCodes) {
    if (EqualsUpper(name, entry.Name)) return entry.Code;
  }
  return meOther;
}

std::string CharsetName(uint8_t code) {
  return code < ChrsValues.size() ? std::string(ChrsValues[code]) : std::string();
}

#pragma once
// Character set codes carried in the message header and their names in the
// CHRS kludge. Conversion between message bytes and wide text belongs to the
// character set layer; this file only names the codes.
#include <cstdint>
#include <string>
#include <string_view>

enum TFidoMessageEncoding : uint8_t {
  meUnspecified = 0,
  meOther = 1,
  meIBMPC = 2,
  meLatin1 = 3,
  meCP866 = 4,
  meUTF8 = 5,
  meKamenicky = 6,
  meCP850 = 7,
  meLatin2 = 8,
  meCP852 = 9,
  meCP1250 = 10,
  meCP1251 = 11,
  meCP1252 = 12,
  meCP10000 = 13,
};

// Code of a CHRS/CHARSET name (ASCII letters compared without case); any
// name not known, the empty one included, gives meOther.
uint8_t CharsetByName(std::string_view name);
// The CHRS value written for a code ("UTF-8 4"); empty for 0, 1 and unknown codes.
std::string CharsetName(uint8_t code);

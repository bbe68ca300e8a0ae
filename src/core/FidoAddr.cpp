#include "core/FidoAddr.h"

#include <cstdint>
#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the run of digits at `pos` into `value`. Fails when there is no
// digit or the number does not fit in 16 bits: a number is never wrapped
// into another address.
bool ReadNumber(std::string_view text, size_t& pos, uint16_t& value) {
  if (pos >= text.size() || !IsDigit(text[pos])) return false;
  uint32_t number = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    number = number * 10 + static_cast<uint32_t>(text[pos] - '0');
    if (number > std::numeric_limits<uint16_t>::max()) return false;
  }
  value = static_cast<uint16_t>(number);
  return true;
}

bool ReadChar(std::string_view text, size_t& pos, char expected) {
  if (pos >= text.size() || text[pos] != expected) return false;
  ++pos;
  return true;
}

void StoreWord(uint16_t value, uint8_t* out) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t LoadWord(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }

}  // namespace

void StoreFidoAddr(const TFidoAddr& a, uint8_t* out) {
  StoreWord(a.Zone, out);
  StoreWord(a.Net, out + 2);
  StoreWord(a.Node, out + 4);
  StoreWord(a.Point, out + 6);
}

TFidoAddr LoadFidoAddr(const uint8_t* in) {
  return TFidoAddr{LoadWord(in), LoadWord(in + 2), LoadWord(in + 4), LoadWord(in + 6)};
}

std::string AddrToStr(TFidoAddr a) {
  std::string text = std::to_string(a.Zone) + ':' + std::to_string(a.Net) + '/' + std::to_string(a.Node);
  if (a.Point != 0) text += '.' + std::to_string(a.Point);
  return text;
}

bool StrToAddr(std::string_view text, TFidoAddr& a) {
  TFidoAddr parsed;
  size_t pos = 0;
  if (!ReadNumber(text, pos, parsed.Zone) || !ReadChar(text, pos, ':') ||
      !ReadNumber(text, pos, parsed.Net) || !ReadChar(text, pos, '/') ||
      !ReadNumber(text, pos, parsed.Node))
    return false;
  if (ReadChar(text, pos, '.') && !ReadNumber(text, pos, parsed.Point)) return false;
  a = parsed;
  return true;
}

bool AddrEqual(TFidoAddr a, TFidoAddr b) { return a == b; }

bool AddrGreater(TFidoAddr a, TFidoAddr b) {
  if (a.Zone != b.Zone) return a.Zone > b.Zone;
  if (a.Net != b.Net) return a.Net > b.Net;
  if (a.Node != b.Node) return a.Node > b.Node;
  return a.Point > b.Point;
}

uint32_t AddrHash(TFidoAddr a) {
  return uint32_t{a.Zone} ^ (uint32_t{a.Net} << 4) ^ (uint32_t{a.Node} << 12) ^ (uint32_t{a.Point} << 16);
}

bool AddrIsValid(TFidoAddr a) { return a.Zone > 0 && a.Net > 0; }

TFidoAddr BossAddr(TFidoAddr a) {
  a.Point = 0;
  return a;
}

TFidonetAddress::TFidonetAddress() : BossString("0:0/0"), fullText_("0:0/0") {}

void TFidonetAddress::SetAddress(const TFidoAddr& a) {
  if (AddrEqual(a, address_)) return;
  address_ = a;
  Changed();
}

std::string TFidonetAddress::AsString() const { return IsEmpty() ? std::string() : fullText_; }

void TFidonetAddress::SetAsString(const std::string& text) {
  if (text == fullText_) return;
  StrToAddr(text, address_);
  Changed();
}

void TFidonetAddress::SetPoint(uint16_t p) {
  if (p == address_.Point) return;
  address_.Point = p;
  Changed();
}

void TFidonetAddress::Clear() {
  address_ = TFidoAddr{};
  Changed();
}

bool TFidonetAddress::IsEmpty() const { return AddrEqual(address_, TFidoAddr{}); }

bool TFidonetAddress::SameAs(const TFidoAddr& a) const { return AddrEqual(a, address_); }

void TFidonetAddress::Changed() {
  BossString = AddrToStr(BossAddr(address_));
  fullText_ = address_.Point == 0 ? BossString : AddrToStr(address_);
  if (OnChange) OnChange(*this);
}

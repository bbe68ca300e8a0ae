#pragma once
// FidoNet 4D addresses: the 8-byte record, its text form, ordering and hash,
// and an address object with cached texts and change notification.
#include <cstdint>
#include <functional>
#include <string>

struct TFidoAddr {
  uint16_t Zone = 0;
  uint16_t Net = 0;
  uint16_t Node = 0;
  uint16_t Point = 0;
  friend bool operator==(const TFidoAddr&, const TFidoAddr&) = default;
};

// Size of the record in files: four little-endian 16-bit fields, no gaps.
inline constexpr size_t FidoAddrSize = 8;
void StoreFidoAddr(const TFidoAddr& a, uint8_t* out);  // writes FidoAddrSize bytes
TFidoAddr LoadFidoAddr(const uint8_t* in);             // reads FidoAddrSize bytes

std::string AddrToStr(TFidoAddr a);
// Fills `a` when `text` starts with zone:net/node[.point]; otherwise leaves
// it untouched. Returns whether it parsed; never throws. A number above
// 65535 makes the text unparsable.
bool StrToAddr(std::string_view text, TFidoAddr& a);
bool AddrEqual(TFidoAddr a, TFidoAddr b);
bool AddrGreater(TFidoAddr a, TFidoAddr b);
uint32_t AddrHash(TFidoAddr a);
bool AddrIsValid(TFidoAddr a);
TFidoAddr BossAddr(TFidoAddr a);

// Holds one address and keeps its two text forms in step with it.
class TFidonetAddress {
public:
  TFidonetAddress();
  virtual ~TFidonetAddress() = default;

  std::string BossString;
  std::function<void(TFidonetAddress&)> OnChange;

  const TFidoAddr& Address() const { return address_; }
  void SetAddress(const TFidoAddr& a);
  std::string AsString() const;
  void SetAsString(const std::string& text);
  void SetPoint(uint16_t p);
  void Clear();
  bool IsEmpty() const;
  bool SameAs(const TFidoAddr& a) const;

protected:
  virtual void Changed();

private:
  TFidoAddr address_;
  std::string fullText_;
};

#pragma once
// Which uplink a new message is written for. The uplink list lives above
// the message base, so the rules see it through TUplinkSource; the answer
// is a copy (TDraftUplink), safe to hand to a worker.
#include <optional>
#include <string>

#include "core/FidoAddr.h"

class TArea;
class TMail;

// The network identity a message is written with: the uplink's position in
// the uplink list, the user's own address and name there.
struct TDraftUplink {
  int Index = -1;
  TFidoAddr SysopAddress;
  std::u16string Sysop;
  friend bool operator==(const TDraftUplink&, const TDraftUplink&) = default;
};

class TUplinkSource {
public:
  virtual ~TUplinkSource() = default;
  // The uplink at `index`, active or not; nullopt outside the list.
  virtual std::optional<TDraftUplink> At(int index) const = 0;
  virtual std::optional<TDraftUplink> FirstActive() const = 0;
  // Among active uplinks, the one whose own address agrees with `address`
  // in the most leading numbers, else the first active one.
  virtual std::optional<TDraftUplink> BestMatch(TFidoAddr address) const = 0;
};

// The uplink configured for the area.
std::optional<TDraftUplink> AreaUplink(const TArea& area, const TUplinkSource& uplinks);
// The best match for `address` when `mail` is echomail, else for the
// address that received `mail` (the user's own).
std::optional<TDraftUplink> AnswerUplink(const TMail& mail, TFidoAddr address, const TUplinkSource& uplinks);

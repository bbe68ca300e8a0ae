/*
 * Supplies test messages and a fixed uplink source for the filter tests. TSample holds one
 * netmail's defaults, and tests override single fields with designated initializers. MakeMail
 * copies a sample into a THBMail and returns what its Build yields. TTwoUplinks answers every
 * uplink query from its two fixed entries.
 */
#pragma once
// Messages and uplinks for the filter tests.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FidoAddr.h"
#include "msgbase/compose/UplinkChoice.h"
#include "msgbase/model/HBMail.h"

namespace automationtest {

struct TSample {
  std::u16string From = u"Ann Sender";
  std::u16string To = u"Test Point";
  std::u16string Subject = u"Hello";
  std::vector<std::u16string> Lines = {u"Some words here"};
  TFidoAddr Orig{2, 5020, 1, 0};
  TFidoAddr Dest{2, 5020, 1042, 3};
  uint8_t Charset = meIBMPC;
  bool Echomail = false;
};

inline std::unique_ptr<TMail> MakeMail(const TSample& s) {
  THBMail b;
  // Echomail samples land in area ECHO and the rest in NETMAIL; the flag is passed on together
  // with the name.
  b.TargetArea = TTargetArea{s.Echomail ? "ECHO" : "NETMAIL", s.Echomail};
  b.FromName = s.From;
  b.ToName = s.To;
  b.Subject = s.Subject;
  b.Lines = s.Lines;
  b.OrigAddr = s.Orig;
  b.DestAddr = s.Dest;
  b.Charset = s.Charset;
  return b.Build();
}

// Two uplinks: the user is 2:5020/1042.3 and 21:1/100.7.
class TTwoUplinks : public TUplinkSource {
public:
  std::optional<TDraftUplink> At(int index) const override {
    // Negative or too large indexes give no uplink rather than reading past the vector.
    if (index < 0 || index >= static_cast<int>(links_.size())) return std::nullopt;
    return links_[static_cast<size_t>(index)];
  }
  std::optional<TDraftUplink> FirstActive() const override { return links_.front(); }
  // Zone 21 picks the second entry; every other zone, zero included, picks the first.
  std::optional<TDraftUplink> BestMatch(TFidoAddr address) const override {
    return address.Zone == 21 ? links_[1] : links_[0];
  }

private:
  std::vector<TDraftUplink> links_ = {{0, {2, 5020, 1042, 3}, u"Test Point"}, {1, {21, 1, 100, 7}, u"Test Othernet"}};
};

}  // namespace automationtest

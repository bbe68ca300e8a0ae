#pragma once
// The uplink list as the message composition sees it: copies of an
// uplink's position, own address and own name. Read on the thread that owns
// the list.
#include "areamgr/LinkList.h"
#include "msgbase/compose/UplinkChoice.h"

class TLinkUplinkSource : public TUplinkSource {
public:
  explicit TLinkUplinkSource(const TLinkList& links) : links_(links) {}
  std::optional<TDraftUplink> At(int index) const override;
  std::optional<TDraftUplink> FirstActive() const override;
  std::optional<TDraftUplink> BestMatch(TFidoAddr address) const override;

private:
  std::optional<TDraftUplink> Copy(const TNetLink* link) const;

  const TLinkList& links_;
};

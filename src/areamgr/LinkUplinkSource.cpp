/*
 * Answers the composition's uplink queries by copying an uplink's list position, own address and
 * own name; a position out of range or a failed lookup gives nullopt, so no pointer into the list
 * is handed out.
 */
#include "areamgr/LinkUplinkSource.h"

std::optional<TDraftUplink> TLinkUplinkSource::Copy(const TNetLink* link) const {
  if (!link) return std::nullopt;
  return TDraftUplink{links_.IndexOfObject(link), link->SysopAddress, link->Sysop};
}

std::optional<TDraftUplink> TLinkUplinkSource::At(int index) const {
  return Copy(index >= 0 && index < links_.Count() ? links_.Item(index) : nullptr);
}

std::optional<TDraftUplink> TLinkUplinkSource::FirstActive() const { return Copy(links_.FirstActive()); }

std::optional<TDraftUplink> TLinkUplinkSource::BestMatch(TFidoAddr address) const {
  return Copy(links_.BestMatch(address));
}

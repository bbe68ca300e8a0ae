/*
 * Builds the selectable character set entries in a fixed order, with display names as their first
 * captions. It keeps a duplicate-free list of observer pointers it does not own, and on a refresh
 * it rewrites every caption before telling each observer.
 */
#include "msgbase/text/CharsetRegistry.h"

#include <algorithm>

#include "msgbase/text/Charset.h"

namespace {

constexpr uint8_t SelectableCodes[] = {meIBMPC,  meCP850,  meCP852,  meCP866,   meKamenicky, meCP1250,
                                       meCP1251, meCP1252, meCP10000, meLatin1, meLatin2,    meUTF8};

}  // namespace

TCharsetRegistry::TCharsetRegistry() {
  for (uint8_t code : SelectableCodes)
    entries_.push_back({CharsetDisplayName(code), code});
}

void TCharsetRegistry::AddObserver(TCharsetRegistryObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void TCharsetRegistry::RemoveObserver(TCharsetRegistryObserver* observer) {
  std::erase(observers_, observer);
}

void TCharsetRegistry::RefreshCaptions(const TMessageLookup& msg) {
  for (TEntry& entry : entries_)
    entry.Caption = msg(CharsetCaptionKey(entry.Code));
  // The loop runs over a copy, so an observer that removes itself or another observer inside
  // CaptionsChanged cannot invalidate it; an observer removed during the loop is still told this
  // once.
  for (TCharsetRegistryObserver* observer : std::vector(observers_))
    observer->CaptionsChanged();
}

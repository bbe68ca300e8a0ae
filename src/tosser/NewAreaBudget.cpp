#include "tosser/NewAreaBudget.h"

#include <algorithm>

#include "core/TextHelpers.h"
#include "msgbase/storage/AreaList.h"
#include "tosser/TossTexts.h"

namespace {
// A report line stays readable: a longer list is cut after these tags.
constexpr size_t NamedTags = 10;
}  // namespace

bool TNewAreaBudget::Take(const std::string& tag) {
  if (taken_ < limit_) {
    ++taken_;
    return true;
  }
  if (refusedKeys_.insert(AsciiLower(tag)).second) refused_.push_back(tag);
  return false;
}

std::u16string TNewAreaBudget::RefusedLine() const {
  if (refused_.empty()) return {};
  std::u16string tags;
  for (size_t i = 0; i < std::min(refused_.size(), NamedTags); ++i)
    tags += (i == 0 ? u"" : u", ") + TAreaList::ListName(refused_[i]);
  if (refused_.size() > NamedTags) tags += u", ...";
  return TossText("MSG_AreasNotMade", {NumberText(static_cast<long long>(refused_.size())), NumberText(limit_), tags});
}

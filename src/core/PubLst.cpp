/*
 * Implements the named list. Every change goes through Change, which raises the revision and then
 * either notifies at once or, inside BeginUpdate nesting, only marks the list as changed so the
 * outermost EndUpdate notifies once. A notification refills the attached views with the current
 * names, then calls OnChange, then the observers. Dropped objects reach the virtual FreeObject
 * only after they have left the vector. Name lookup ignores case for Latin and basic Cyrillic
 * letters.
 */
#include "core/PubLst.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Simple case folding of the Latin (ASCII and Latin-1) and basic Cyrillic
// letters, enough for names typed by users of single-byte code pages.
char16_t FoldCase(char16_t c) {
  // ASCII a..z map to A..Z, 0x20 lower.
  if (c >= u'a' && c <= u'z') return c - 0x20;
  // Latin-1 lowercase 0xE0..0xFE map 0x20 lower (0xE9 gives 0xC9); 0xF7 is a sign with no case and
  // stays.
  if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return c - 0x20;
  // Cyrillic 0x0430..0x044F map to 0x0410..0x042F.
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  // Cyrillic 0x0450..0x045F map to 0x0400..0x040F, which lie 0x50 lower.
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  return c;
}

bool SameNameNoCase(const std::u16string& a, const std::u16string& b) {
  // The four-iterator form also requires equal lengths, so a prefix never matches.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

}  // namespace

TPubLst::~TPubLst() = default;

void TPubLst::SetName(int i, const std::u16string& name) {
  Item& item = items_.at(i);
  // An unchanged name returns before Change, so views are not refilled.
  if (item.name == name) return;
  item.name = name;
  Change();
}

void TPubLst::SetObject(int i, void* object) {
  Item& item = items_.at(i);
  void* old = item.object;
  item.object = object;
  // The old object is freed only when it is a different pointer; setting the same one again keeps
  // it. Change runs either way.
  if (old != object) FreeObject(old);
  Change();
}

int TPubLst::Add(const std::u16string& name, void* object) {
  items_.push_back({name, object});
  Change();
  return Count() - 1;
}

void TPubLst::Insert(int i, const std::u16string& name, void* object) {
  if (i < 0 || i > Count()) throw std::out_of_range("TPubLst::Insert: index out of range");
  items_.insert(items_.begin() + i, {name, object});
  Change();
}

void TPubLst::Delete(int i) {
  void* object = items_.at(i).object;
  items_.erase(items_.begin() + i);
  // The entry is erased before the object is freed, so the list never holds the freed pointer
  // while FreeObject runs.
  FreeObject(object);
  Change();
}

void TPubLst::Clear() {
  std::vector<Item> old;
  // The swap empties the list before any object is freed.
  old.swap(items_);
  for (const auto& item : old) FreeObject(item.object);
  Change();
}

int TPubLst::IndexOfName(const std::u16string& name) const {
  // With duplicate names that differ only in case, the first one wins.
  for (int i = 0; i < Count(); ++i)
    if (SameNameNoCase(items_[i].name, name)) return i;
  return -1;
}

int TPubLst::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i].object == object) return i;
  return -1;
}

void* TPubLst::FindByName(const std::u16string& name) const {
  int i = IndexOfName(name);
  return i < 0 ? nullptr : items_[i].object;
}

void TPubLst::MoveUp(int i) {
  if (i <= 0 || i >= Count()) return;
  std::swap(items_[i], items_[i - 1]);
  Change();
}

void TPubLst::MoveDown(int i) {
  if (i < 0 || i >= Count() - 1) return;
  std::swap(items_[i], items_[i + 1]);
  Change();
}

void TPubLst::SortByName() {
  // Sorting compares raw UTF-16 units and is case-sensitive, unlike IndexOfName; it is stable, so
  // equal names keep their order.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  Change();
}

void TPubLst::BeginUpdate() { ++updating_; }

void TPubLst::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored and the count never goes negative.
  if (updating_ == 0) return;
  // Only the outermost EndUpdate notifies, and only if something changed inside. Example: Begin,
  // Begin, Add, End, End gives one notification, at the last End.
  if (--updating_ > 0 || !changedWhileUpdating_) return;
  changedWhileUpdating_ = false;
  Changed();
}

void TPubLst::AttachView(TPubLstView* view) {
  // A view attached twice is kept once but is refilled each time.
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
  std::vector<std::u16string> names;
  for (const auto& item : items_) names.push_back(item.name);
  view->Refill(names);
}

void TPubLst::DetachView(TPubLstView* view) { views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end()); }

int TPubLst::AddObserver(std::function<void(TPubLst&)> observer) {
  observers_.emplace_back(nextObserverId_, std::move(observer));
  // Ids start at 1 and only grow, so an old id cannot remove a newer observer.
  return nextObserverId_++;
}

void TPubLst::RemoveObserver(int id) {
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [id](const auto& o) { return o.first == id; }),
                   observers_.end());
}

void TPubLst::Change() {
  // The revision grows even while updating, so a derived list sees stale indexes at once and not
  // only after EndUpdate.
  ++revision_;
  if (updating_ > 0)
    changedWhileUpdating_ = true;
  else
    Changed();
}

// Views, the callback and observers may detach or unregister themselves
// while being told, so each is told from a copy of the set.
void TPubLst::Changed() {
  // The names are copied only for views: a list without one (a headless
  // run adding thousands of entries) changes in constant time.
  if (!views_.empty()) {
    std::vector<std::u16string> names;
    names.reserve(items_.size());
    for (const auto& item : items_) names.push_back(item.name);
    for (TPubLstView* view : std::vector<TPubLstView*>(views_)) view->Refill(names);
  }
  if (OnChange) OnChange(*this);
  for (const auto& observer : decltype(observers_)(observers_)) observer.second(*this);
}

void TPubLst::FreeObject(void*) {}

// Find needs this sort to have run after the last Add; lower_bound assumes ascending order.
void TIntegerList::Sort() { std::sort(items_.begin(), items_.end()); }

int32_t TIntegerList::Find(int32_t v) const {
  auto it = std::lower_bound(items_.begin(), items_.end(), v);
  // The value itself is returned when found, so a stored -1 gives -1 whether present or not.
  return (it != items_.end() && *it == v) ? v : -1;
}

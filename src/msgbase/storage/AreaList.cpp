/*
 * Holds the ordered list of areas, loaded from and saved to a registry store, together with the
 * prototype settings that new areas copy. A lookup index keyed by ASCII-folded area name and file
 * name is rebuilt lazily whenever the list's revision moves, and is guarded by indexMutex_. Every
 * area that is added passes through TakeFreeFileName, so no two non-separator areas share a file
 * name. Uplink and text-group changes are pushed through every area and the prototype alike.
 */
#include "msgbase/storage/AreaList.h"

#include <algorithm>

#include "core/Log.h"
#include "core/SafeFileName.h"
#include "core/TextHelpers.h"
#include "core/UserNotifier.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/StorageTexts.h"
#include "msgbase/text/Charset.h"

namespace fs = std::filesystem;

namespace {
constexpr std::string_view BodyExtension = ".PackedBody";
// AddChecked cuts longer names to this many bytes instead of refusing them.
constexpr size_t MaxNameBytes = 255;

// Only A–Z are folded. Every other byte, including CP1252 letters above 127, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The key of a name or file name in the index: ASCII case folded, as
// SameName compares.
std::string Folded(std::string_view name) { return AsciiLower(std::string(name)); }

// Separators are left out, so they never collide by name or file name. When two areas fold to the
// same name, emplace keeps the first one.
void IndexArea(std::unordered_map<std::string, TArea*>& byName, std::unordered_set<std::string>& fileNames,
               TArea* area) {
  if (area->Type() == AreaType::Separator) return;
  byName.emplace(Folded(area->Name()), area);
  fileNames.insert(Folded(area->BasePath().filename().string()));
}

// For example, n = 3 gives ListKey, a backslash, ItemPrefix and "3". Items are numbered from 1.
std::string ItemKey(int n) { return std::string(TAreaList::ListKey) + "\\" + TAreaList::ItemPrefix + std::to_string(n); }

// The type a name fixes regardless of what was stored.
void ForceTypeOfName(TStoredArea& area) {
  // This overrides whatever type was stored, so a stored echomail area named "netmail" loads as
  // Netmail.
  if (SameName(area.Name, "REPORT"))
    area.Settings.Type = AreaType::Report;
  else if (SameName(area.Name, "NETMAIL"))
    area.Settings.Type = AreaType::Netmail;
  else if (SameName(area.Name, "BAD"))
    area.Settings.Type = AreaType::Badmail;
}

// For example, 12 unread with 3 to the user gives "12(3)", 12 with none gives "12", and 0 gives an
// empty cell.
std::u16string CountText(int count, int toUser) {
  if (count == 0) return {};
  std::string text = std::to_string(count);
  if (toUser > 0) text += "(" + std::to_string(toUser) + ")";
  return Utf8ToUtf16(text);
}

TStoredArea StoredForm(const TArea& area) {
  TStoredArea stored;
  stored.Name = area.Name();
  stored.Filename = area.BasePath().filename().string();
  stored.Settings = area.Settings();
  stored.LastRead = area.LastRead();
  stored.LastImport = area.LastImport();
  return stored;
}
}  // namespace

TAreaList::TAreaList() {
  prototype_.Name = "Prototyp";
  prototype_.Filename = AreaFileName(prototype_.Name);
  prototype_.Settings.Type = AreaType::Prototype;
}

void TAreaList::SetPrototypeSettings(const TAreaSettings& settings) {
  prototype_.Settings = settings;
  prototype_.Settings.Type = AreaType::Prototype;
}

std::u16string TAreaList::ListName(std::string_view areaName) { return DecodeCharset(areaName, meCP1252); }

// The area's files are named directory_ / Filename, so the file name must already be unique when
// this is called. Counters are computed last, after the settings, last-read and last-import values
// are set.
std::unique_ptr<TArea> TAreaList::Create(const TStoredArea& stored, bool removeEarlierFiles) {
  auto area = std::make_unique<TArea>(stored.Name, directory_ / stored.Filename,
                                      stored.Settings.Type == AreaType::Echomail);
  if (removeEarlierFiles) area->RemoveEarlierFormatFiles();
  area->SetSettings(stored.Settings);
  area->SetLastRead(stored.LastRead);
  area->SetLastImport(stored.LastImport);
  area->ComputeCounters();
  return area;
}

// The prototype is read with its current name and file name as defaults, and its type is forced
// back to Prototype. The rebuild of the areas is bracketed by BeginUpdate and EndUpdate.
void TAreaList::Load(const TWinRegistry& store, const fs::path& directory, int uplinkCount, int32_t defaultEncoding) {
  directory_ = directory;
  TStoredArea prototype;
  prototype.Name = prototype_.Name;
  prototype.Filename = prototype_.Filename;
  LoadStoredArea(store, PrototypeKey, prototype, defaultEncoding);
  prototype.Settings.Type = AreaType::Prototype;
  prototype_ = prototype;

  // The files of the earlier format go once for the profile, not at every
  // start.
  const bool removeEarlierFiles = store.ReadInteger(ListKey, EarlierFilesRemovedValue, 0) == 0;
  BeginUpdate();
  Clear();
  const int32_t count = store.ReadCount(ListKey, ItemPrefix);
  for (int32_t n = 1; n <= count; ++n) {
    TStoredArea stored;
    LoadStoredArea(store, ItemKey(n), stored, defaultEncoding);
    // A separator is recognized by its stored name, whatever type was stored with it.
    if (stored.Name == SeparatorName) stored.Settings.Type = AreaType::Separator;
    if (stored.Settings.Type != AreaType::Separator) {
      if (stored.Name.empty()) {
        LogWarning("Stored area " + std::to_string(n) + " has no name and was dropped");
        continue;
      }
      if (FindByName(stored.Name)) {
        LogWarning("Stored area " + std::to_string(n) + " repeats the name " + stored.Name + " and was dropped");
        continue;
      }
      TakeFreeFileName(stored);
    }
    ForceTypeOfName(stored);
    int32_t& uplink = stored.Settings.Uplink;
    // For example, with 2 uplinks a stored uplink of 2 logs "uplink 3 does not exist (2 uplinks)"
    // and becomes -1. With no uplinks at all, every uplink becomes -1 without a warning.
    if (uplink >= uplinkCount && uplinkCount > 0)
      LogWarning("Area " + stored.Name + ": uplink " + std::to_string(uplink + 1) + " does not exist (" +
                 std::to_string(uplinkCount) + " uplinks); the area has no uplink");
    if (uplink < 0 || uplink >= uplinkCount) uplink = -1;
    Append(Create(stored, removeEarlierFiles));
  }
  // The fixed areas come after the stored and unlisted ones and are each inserted at position 0.
  // Since BAD, DUPES and NETMAIL are added in that order, NETMAIL ends up first, then DUPES, then
  // BAD.
  AskForUnlistedAreas(uplinkCount);
  EnsureFixedArea(store, BadmailKey, "BAD", "BADMAIL", AreaType::Badmail, defaultEncoding);
  EnsureFixedArea(store, DupesKey, "DUPES", "DUPES", AreaType::Dupes, defaultEncoding);
  EnsureFixedArea(store, NetmailKey, "NETMAIL", "NETMAIL", AreaType::Netmail, defaultEncoding);
  EndUpdate();
}

// Offers each body file in the directory that no listed area uses. An accepted area is opened and
// closed once, which reads its index right away.
void TAreaList::AskForUnlistedAreas(int uplinkCount) {
  for (const std::string& name : UnlistedAreaFiles()) {
    if (!UserNotifier().AskYesNo(StorageText("MSG_AddUnlistedArea", {ListName(name)}))) continue;
    // The area takes over the files as they are named, hidden ones too.
    if (TArea* area = AddChecked(name, StoredAreaFileName(name), AreaType::Echomail, uplinkCount > 0 ? 0 : -1, false)) {
      if (area->Open()) area->Close();
    }
  }
}

void TAreaList::EnsureFixedArea(const TWinRegistry& store, const char* key, const char* name, const char* fileName,
                                uint8_t type, int32_t defaultEncoding) {
  // The check ignores ASCII case, so a stored "bad" area stands in for BAD and no second one is
  // made.
  if (FindByName(name)) return;
  TStoredArea stored;
  stored.Name = name;
  stored.Filename = fileName;
  LoadStoredArea(store, key, stored, defaultEncoding);
  // The fixed areas keep their names and files whatever the old key held.
  stored.Name = name;
  stored.Filename = fileName;
  stored.Settings.Type = type;
  stored.Settings.Uplink = -1;
  TakeFreeFileName(stored);
  Insert(0, ListName(name), Create(stored));
}

// Items are written as 1..Count, and any stored items above Count are removed, so a shorter list
// leaves no stale entries behind.
void TAreaList::Save(TWinRegistry& store) const {
  for (int i = 0; i < Count(); ++i) SaveStoredArea(store, ItemKey(i + 1), StoredForm(*Item(i)));
  store.WriteInteger(ListKey, "Count", Count());
  store.RemoveItemsAbove(ListKey, ItemPrefix, Count());
  SaveStoredArea(store, PrototypeKey, prototype_);
  store.WriteInteger(ListKey, EarlierFilesRemovedValue, 1);
}

// The caller must hold indexMutex_. The index is rebuilt from scratch whenever its revision
// differs from the list's.
TAreaList::TIndex& TAreaList::CurrentIndex() const {
  if (index_.Revision != Revision()) {
    index_.ByName.clear();
    index_.FileNames.clear();
    for (int i = 0; i < Count(); ++i) IndexArea(index_.ByName, index_.FileNames, Item(i));
    index_.Revision = Revision();
  }
  return index_;
}

// Add normally raises the revision by exactly one. When the index was current before and that is
// the only change, the new area is simply added to it. For example, before = 7 and Revision 8
// extends the index. If an observer added another area, the revision is 9 and the index stays
// stale until CurrentIndex rebuilds it.
TArea* TAreaList::Append(std::unique_ptr<TArea> area) {
  TArea* added = area.get();
  uint64_t before = 0;
  {
    std::lock_guard lock(indexMutex_);
    before = CurrentIndex().Revision;
  }
  // Observers told of the addition may look areas up; the lock is not held.
  Add(ListName(added->Name()), std::move(area));
  std::lock_guard lock(indexMutex_);
  if (index_.Revision == before && Revision() == before + 1) {
    IndexArea(index_.ByName, index_.FileNames, added);
    index_.Revision = Revision();
  }
  return added;
}

bool TAreaList::FileNameTaken(const std::string& fileName) const {
  std::lock_guard lock(indexMutex_);
  return CurrentIndex().FileNames.contains(Folded(fileName));
}

TArea* TAreaList::FindByName(std::string_view name) const {
  std::lock_guard lock(indexMutex_);
  const TIndex& index = CurrentIndex();
  const auto found = index.ByName.find(Folded(name));
  return found == index.ByName.end() ? nullptr : found->second;
}

// Returns an area only when the CP1252 bytes decode back to the same text, so a name that does not
// survive the round trip matches nothing.
TArea* TAreaList::FindByListName(std::u16string_view name) const {
  const std::string bytes = EncodeCharset(name, meCP1252);
  return ListName(bytes) == name ? FindByName(bytes) : nullptr;
}

TArea* TAreaList::AddArea(std::string_view name, std::string_view fileName, uint8_t type, int32_t uplink) {
  return AddChecked(name, AreaFileName(fileName.empty() ? name : fileName), type, uplink, false);
}

TArea* TAreaList::AddAreaSilently(std::string_view name, std::string_view fileName, uint8_t type, int32_t uplink) {
  return AddChecked(name, AreaFileName(fileName.empty() ? name : fileName), type, uplink, true);
}

// The name is cut to 255 bytes before the checks, so the duplicate test sees the cut name.
// Separators may repeat. A refusal goes to the log when `silent` is set and to the user otherwise,
// and nothing is added.
TArea* TAreaList::AddChecked(std::string_view name, std::string fileName, uint8_t type, int32_t uplink,
                             bool silent) {
  TStoredArea stored;
  stored.Name = std::string(name.substr(0, MaxNameBytes));
  stored.Filename = std::move(fileName);
  std::u16string refusal;
  if (stored.Name.empty())
    refusal = u"Eine Area braucht einen Namen!";
  else if (type != AreaType::Separator && FindByName(stored.Name))
    refusal = u"Die Area \"" + ListName(stored.Name) + u"\" existiert bereits!";
  if (!refusal.empty()) {
    if (silent)
      LogWarning(Utf16ToUtf8(refusal));
    else
      UserNotifier().ShowError(refusal);
    return nullptr;
  }
  stored.Settings.Type = type;
  stored.Settings.Uplink = uplink;
  stored.Settings.CopyFromPrototype(prototype_.Settings);
  TakeFreeFileName(stored);
  return Append(Create(stored));
}

TArea& TAreaList::AddSeparator() {
  return *AddChecked(SeparatorName, SeparatorFile, AreaType::Separator, -1, true);
}

// AddChecked is reached only when no REPORT area exists, so it cannot be refused as a duplicate.
TArea& TAreaList::ReportArea() {
  if (TArea* report = FindByName("REPORT")) return *report;
  return *AddChecked("REPORT", "REPORT", AreaType::Report, -1, true);
}

// Acts only when the file name is already used by a listed area. An unused name is kept even if
// files with it exist, so an area can take them over. Otherwise suffixes are tried in turn: "NET"
// becomes "NET_1", then "NET_2", and so on. The first candidate that no area uses and that has
// neither a .PackedBody nor a .PackedIndex file is taken. The base is cut so that the base plus
// the suffix fits SafeFileNameMaxBytes.
void TAreaList::TakeFreeFileName(TStoredArea& area) const {
  if (area.Settings.Type == AreaType::Separator) return;
  if (!FileNameTaken(area.Filename)) return;
  auto hasFiles = [this](const std::string& fileName) {
    std::error_code ec;
    return fs::exists(directory_ / (fileName + std::string(BodyExtension)), ec) ||
           fs::exists(directory_ / (fileName + ".PackedIndex"), ec);
  };
  std::string chosen;
  for (int n = 1; chosen.empty(); ++n) {
    const std::string suffix = "_" + std::to_string(n);
    std::string candidate = AreaFileName(area.Filename.substr(0, SafeFileNameMaxBytes - suffix.size()) + suffix);
    if (!FileNameTaken(candidate) && !hasFiles(candidate)) chosen = std::move(candidate);
  }
  LogWarning("Area " + area.Name + ": the file name " + area.Filename +
             " is taken by another area; the area now uses " + chosen);
  area.Filename = std::move(chosen);
}

// Returns the base names of regular *.PackedBody files that match neither a listed or reserved
// name (ASCII-folded) nor a listed file name (exact). A directory error ends the scan without
// reporting it. The names are sorted, so the user is asked in name order.
std::vector<std::string> TAreaList::UnlistedAreaFiles() const {
  // Names are compared without regard to ASCII case, file names as they are.
  std::unordered_set<std::string> names = {"separator", "bad", "badmail", "netmail", "report"}, fileNames;
  for (int i = 0; i < Count(); ++i) {
    names.insert(Folded(Item(i)->Name()));
    fileNames.insert(Item(i)->BasePath().filename().string());
  }
  std::vector<std::string> unlisted;
  std::error_code ec;
  for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    // A file named ".PackedBody" alone has no base name and is skipped.
    if (file.size() <= BodyExtension.size() || !file.ends_with(BodyExtension)) continue;
    if (!it->is_regular_file(ec)) continue;
    const std::string name = file.substr(0, file.size() - BodyExtension.size());
    if (!names.contains(Folded(name)) && !fileNames.contains(name)) unlisted.push_back(name);
  }
  std::sort(unlisted.begin(), unlisted.end());
  return unlisted;
}

// A single Close may leave an area open, so Close is repeated until IsOpen reports false.
void TAreaList::CloseAll() {
  for (int i = 0; i < Count(); ++i)
    while (Item(i)->IsOpen()) Item(i)->Close();
}

void TAreaList::ChangeSettings(TArea& area, const TAreaSettings& settings) {
  const TAreaSettings before = area.Settings();
  area.SetSettings(settings);
  // The observer sees the area already holding the new settings, with the old ones passed beside
  // it.
  if (OnSettingsChanged) OnSettingsChanged(area, before);
}

// Each area's settings are copied, changed and set back through SetSettings. The prototype's
// settings are changed in place, last.
void TAreaList::ForEachSettings(const std::function<void(TAreaSettings&)>& change) {
  for (int i = 0; i < Count(); ++i) {
    TAreaSettings settings = Item(i)->Settings();
    change(settings);
    Item(i)->SetSettings(settings);
  }
  change(prototype_.Settings);
}

// Swaps the two positions. With from = 1 and to = 3, areas on uplink 1 move to 3 and areas on 3
// move to 1.
void TAreaList::UplinkMoved(int from, int to) {
  ForEachSettings([from, to](TAreaSettings& s) {
    if (s.Uplink == from)
      s.Uplink = to;
    else if (s.Uplink == to)
      s.Uplink = from;
  });
}

// With index = 1, uplink 1 becomes -1, uplink 2 becomes 1, and uplink 0 stays as it is.
void TAreaList::UplinkDeleted(int index) {
  ForEachSettings([index](TAreaSettings& s) {
    if (s.Uplink == index)
      s.Uplink = -1;
    else if (s.Uplink > index)
      --s.Uplink;
  });
}

void TAreaList::RemapTextGroups(const TTextGroupRemap& remap) {
  ForEachSettings([&remap](TAreaSettings& s) { s.Textgroup = remap(s.Textgroup); });
}

// A separator row is a caption of 60 dashes and nothing else.
TAreaListRow TAreaList::ListRow(int i) const {
  const TArea& area = *Item(i);
  TAreaListRow row;
  if (area.Type() == AreaType::Separator) {
    row.Separator = true;
    row.Caption = std::u16string(60, u'-');
    return row;
  }
  const TAreaCounters c = area.Counters();
  row.Caption = u" " + ListName(area.Name());
  row.Unread = CountText(c.UnreadCount, c.UnreadToUserCount);
  row.ImportedUnread = CountText(c.ImportedUnreadCount, c.ImportedUnreadToUserCount);
  // Unsent is shown as a plain number with no to-user part.
  row.Unsent = c.UnsentCount == 0 ? std::u16string() : Utf8ToUtf16(std::to_string(c.UnsentCount));
  return row;
}

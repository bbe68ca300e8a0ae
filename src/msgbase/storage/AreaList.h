#pragma once
// All message areas of the installation in the user's order, and the area
// prototype whose settings new areas take over. The list owns its areas.
//
// Guarantees:
// - After Load the areas BAD, DUPES and NETMAIL exist (NETMAIL first when
//   all three were missing); no two areas share a name (compared without
//   regard to ASCII case) and no area has an empty name; separators ("!SEP!")
//   may repeat.
// - Every file name is one safe file name component, so no area tag can
//   reach outside the message base directory; file names made for new
//   areas are visible too (AreaFileName). Stored file names are kept, hidden
//   ones included, so that areas keep their files.
// - No two areas (separators aside) share a file name, compared without
//   regard to ASCII case: an area that is loaded or added with a taken file
//   name gets the first free name + "_1", "_2" ... whose files do not exist
//   yet, and the change is logged.
// - Positions held by areas follow the lists they point into: uplink
//   positions through UplinkMoved/UplinkDeleted, text group positions
//   through RemapTextGroups (the owner of the lists connects them).
//
// Threads: the list is changed on the user-interface thread only. The
// import reads it (Count, Item, FindByName, Directory) from its thread
// without a lock and without a snapshot; that is sound because nothing
// changes the list while an import runs except the import itself, whose
// changes (new areas) run on the user-interface thread while the import
// thread waits for them (TTossView::RunOnOwnerThread), which also orders
// the memory. Commands that add, delete or move areas therefore wait while
// an import runs. Area objects stay valid until they are deleted from the
// list or the list is freed; an area's own data follows TArea's rules.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/OwnedPubLst.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaSettings.h"
#include "msgbase/text/TextGroupList.h"

class TWinRegistry;

// What a row of an area list view shows.
struct TAreaListRow {
  bool Separator = false;
  std::u16string Caption;         // 60 dashes for a separator, else " " + name
  std::u16string Unread;          // "12(3)": unread (to the user); empty when none
  std::u16string ImportedUnread;  // the same for the last import
  std::u16string Unsent;          // empty when none
};

class TAreaList : public TOwnedPubLst<TArea> {
public:
  static constexpr const char* ListKey = "Areas";
  static constexpr const char* ItemPrefix = "Area";
  static constexpr const char* PrototypeKey = "Areas\\Prototype";
  static constexpr const char* BadmailKey = "Areas\\Badmail";
  static constexpr const char* DupesKey = "Areas\\Dupes";
  static constexpr const char* NetmailKey = "Areas\\Netmail";
  static constexpr const char* SeparatorName = "!SEP!";
  // Set once the loaded areas lost the earlier format's files
  // (TArea::RemoveEarlierFormatFiles): later loads skip them.
  static constexpr const char* EarlierFilesRemovedValue = "EarlierFilesRemoved";
  static constexpr const char* SeparatorFile = "Separator";

  TAreaList();

  // The message base directory the areas' files live in.
  const std::filesystem::path& Directory() const { return directory_; }
  void SetDirectory(std::filesystem::path directory) { directory_ = std::move(directory); }

  // The prototype: named "Prototyp", type 7, no files.
  const TStoredArea& Prototype() const { return prototype_; }
  void SetPrototypeSettings(const TAreaSettings& settings);

  // Replaces the list with the stored one: the prototype, the listed areas
  // (empty and repeated names dropped and logged; a file name an area
  // before it has replaced; REPORT, NETMAIL and BAD get their types;
  // counters computed), then asks the user about every unlisted area file
  // (yes adds it as an echomail area of the first uplink, with those
  // files), then creates BAD, DUPES and NETMAIL where missing, each at the
  // top. `uplinkCount` is the number of uplinks: a stored uplink position
  // beyond it is logged and dropped (no uplink). `defaultEncoding` is the
  // configured character set of new messages.
  void Load(const TWinRegistry& store, const std::filesystem::path& directory, int uplinkCount,
            int32_t defaultEncoding);
  // Writes every entry as "Areas\Area"n, then Count, removes the entries a
  // longer list left behind, then writes the prototype.
  void Save(TWinRegistry& store) const;

  using TPubLst::FindByName;
  // The area of that name (ASCII case ignored), or null.
  TArea* FindByName(std::string_view name) const;
  // The area whose ListName is `name` (ASCII case ignored), or null.
  TArea* FindByListName(std::u16string_view name) const;
  // Creates an area from the prototype with the given type, file name
  // (made safe and visible by AreaFileName, replaced by a free one when an
  // area has it; empty: the name) and uplink position, computes its
  // counters and appends it. Null, with an error box for the user, when an area of
  // that name exists (separators excepted) or the name is empty. Names are
  // cut to the 255 bytes the stored record holds.
  TArea* AddArea(std::string_view name, std::string_view fileName, uint8_t type, int32_t uplink);
  // The same, with the refusal only logged.
  TArea* AddAreaSilently(std::string_view name, std::string_view fileName, uint8_t type, int32_t uplink);
  // Appends a separator entry.
  TArea& AddSeparator();
  // The REPORT area, created (file "REPORT", type 6) when missing.
  TArea& ReportArea();

  // Base names of the "*.PackedBody" files in the directory that belong to
  // no listed area (by name or by file name) and are none of "Separator",
  // "BAD", "BADMAIL", "NETMAIL" and "REPORT"; sorted.
  std::vector<std::string> UnlistedAreaFiles() const;

  // Closes every open area completely (the open counts drop to zero).
  void CloseAll();

  // Stores new settings into the area, then tells OnSettingsChanged.
  void ChangeSettings(TArea& area, const TAreaSettings& settings);
  // Called with the area and its settings before the change (the main window
  // redisplays when the shown area's character set changed).
  std::function<void(TArea& area, const TAreaSettings& before)> OnSettingsChanged;

  // The uplinks at `from` and `to` changed places.
  void UplinkMoved(int from, int to);
  // The uplink at `index` is gone: its areas have no uplink, positions
  // above it move down by one.
  void UplinkDeleted(int index);
  // Text group positions after a delete or move in the text group list.
  void RemapTextGroups(const TTextGroupRemap& remap);

  TAreaListRow ListRow(int i) const;

  // The name an area has in the list (and in windows): its bytes read as
  // Windows-1252.
  static std::u16string ListName(std::string_view areaName);

private:
  // The areas (separators aside) by name and their file names, both in
  // ASCII lower case, so that finding an area and choosing a free file name
  // take constant time however many areas there are. The list's own
  // additions (Append) keep it current; after any other change (Revision)
  // it is built again at the next lookup.
  struct TIndex {
    uint64_t Revision = ~uint64_t{0};
    std::unordered_map<std::string, TArea*> ByName;
    std::unordered_set<std::string> FileNames;
  };
  // The index, current; the caller holds indexMutex_.
  TIndex& CurrentIndex() const;
  // Appends `area` and adds it to the index.
  TArea* Append(std::unique_ptr<TArea> area);
  bool FileNameTaken(const std::string& fileName) const;

  // A new area object; `removeEarlierFiles` deletes the earlier format's
  // files of the area first (TArea::RemoveEarlierFormatFiles).
  std::unique_ptr<TArea> Create(const TStoredArea& stored, bool removeEarlierFiles = true);
  // `fileName` is a safe file name component already.
  TArea* AddChecked(std::string_view name, std::string fileName, uint8_t type, int32_t uplink, bool silent);
  // Gives `area` a file name that no listed area has (see the class comment).
  void TakeFreeFileName(TStoredArea& area) const;
  void AskForUnlistedAreas(int uplinkCount);
  void EnsureFixedArea(const TWinRegistry& store, const char* key, const char* name, const char* fileName,
                       uint8_t type, int32_t defaultEncoding);
  void ForEachSettings(const std::function<void(TAreaSettings&)>& change);

  std::filesystem::path directory_;
  TStoredArea prototype_;
  // Lookups come from the import thread and the owner's thread at once.
  mutable std::mutex indexMutex_;
  mutable TIndex index_;
};

#pragma once
// One area manager (echo areas or file areas): for every uplink the areas
// it offers, each with its description, its stored state (ordered when the
// lists were last stored or sent) and its wanted state (which of the two
// views, "Unbestellte Areas" or "Bestellte Areas", shows it). An entry
// whose two states differ is a pending change until it is sent or reverted.
//
// Guarantees:
// - Entries stay in one order: by name byte by byte, then by their
//   uplinks' addresses (AddrGreater); no two entries share name and uplink.
// - Merging a list adds its new areas and takes over non-empty
//   descriptions; wanted states, and so the user's unsent selections, stay.
// - Entries hold their uplink's position in the uplink list and follow its
//   moves and deletes (UplinkMoved/UplinkDeleted); a deleted uplink's
//   entries are dropped.
// - Stored states reach the disk only through SaveLists, which replaces
//   each uplink's file atomically and throws EIoError when one could not be
//   written (the others are written all the same).
//
// Threads: the user-interface thread only (area lists from an import are
// merged there too). OnChanged tells the window after every change.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "areamgr/AreaListParse.h"

class TLinkList;
class TAreaList;

enum class TAreaKind { Echo, File };

// "+NAME" (Link) or "-NAME" in a request to an uplink's robot.
struct TAreaOrder {
  std::string Name;
  bool Link = true;
  friend bool operator==(const TAreaOrder&, const TAreaOrder&) = default;
};

struct TAreaInfo {
  std::string Name;  // upper case, one byte a character
  std::u16string Description;
  int Uplink = 0;       // position in the uplink list
  bool Linked = false;  // stored state
  bool Wanted = false;  // shown under "Bestellte Areas"
};

class TAreaManager {
public:
  TAreaManager(TAreaKind kind, const TLinkList& links);

  TAreaKind Kind() const { return kind_; }
  // "EchoAreas" or "FileAreas".
  std::string ListExtension() const;
  const std::vector<TAreaInfo>& Entries() const { return entries_; }
  // Entries shown in one view: wanted or not, in the order of all.
  std::vector<size_t> View(bool wanted) const;
  // Some entry's wanted state differs from its stored state.
  bool HasPendingChanges() const;

  // Reads every uplink's stored list from `directory` (the message base);
  // returns the files that ended at a line of unknown form.
  std::vector<std::filesystem::path> LoadLists(const std::filesystem::path& directory);
  // Writes every uplink's stored states.
  void SaveLists() const;

  // Shows the entry in the other view.
  void SetWanted(size_t index, bool wanted);
  // Every pending change undone.
  void Revert();
  // Adds the areas new for this uplink (not ordered) and updates the
  // descriptions of the known ones; stores the lists when anything changed.
  // Returns the number of new areas.
  int Merge(int uplink, const std::vector<TListedArea>& areas);
  // One area typed by the user; false when the uplink already offers it.
  bool AddAreaDescription(const std::string& name, const std::u16string& description, int uplink);
  void Delete(size_t index);
  // Echo manager: every echomail area of `areas` with an uplink counts as
  // ordered; one no uplink list knows is added described `description`.
  void MarkExisting(const TAreaList& areas, const std::u16string& description);
  // The pending changes of one uplink as orders, in the order of all.
  std::vector<TAreaOrder> PendingOrders(int uplink) const;
  // The orders were sent to the uplink: each area's stored and wanted
  // states become the ordered one (an area the uplink's list does not know
  // is added). The caller stores the lists (SaveLists).
  void Ordered(int uplink, const std::vector<TAreaOrder>& orders);

  // The next entry after `from` (none: from the first) whose upper-cased
  // name or description contains `text`; none when the end is reached.
  std::optional<size_t> FindNext(const std::u16string& text, std::optional<size_t> from) const;
  // Index of the entry with this name and uplink.
  std::optional<size_t> Find(const std::string& name, int uplink) const;

  void UplinkMoved(int from, int to);
  void UplinkDeleted(int index);

  std::function<void()> OnChanged;

private:
  bool Before(const TAreaInfo& a, const TAreaInfo& b) const;
  void Sort();
  void Changed();
  std::filesystem::path ListFile(int uplink) const;

  TAreaKind kind_;
  const TLinkList& links_;
  std::filesystem::path directory_;
  std::vector<TAreaInfo> entries_;
};

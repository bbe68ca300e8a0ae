#pragma once
// The entries of an inbound directory, read once: a run that looks up many
// names (every TIC file the file it announces) lists the directory once
// instead of once per name. Directories are left out. Names are found in
// any case, the exact name first; the run removes what it takes away.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TInboundIndex {
public:
  struct TEntry {
    std::string Name;
    bool Regular = false;  // a regular file, not a symbolic link, pipe or device
  };

  explicit TInboundIndex(const std::filesystem::path& directory);

  // The entry named `name`, else the first in name order whose name differs
  // only in case; none when there is neither.
  std::optional<TEntry> Find(std::string_view name) const;
  // Every entry in name order.
  std::vector<TEntry> Entries() const;
  void Remove(const std::string& name);

private:
  std::map<std::string, bool> regular_;               // name -> regular file
  std::multimap<std::string, std::string> byLower_;  // lower-case name -> name, in name order
};

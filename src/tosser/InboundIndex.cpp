#include "tosser/InboundIndex.h"

#include <system_error>

#include "core/TextHelpers.h"

namespace fs = std::filesystem;

TInboundIndex::TInboundIndex(const fs::path& directory) {
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    const fs::file_type type = it->symlink_status(typeError).type();
    if (typeError || type == fs::file_type::directory) continue;
    regular_.emplace(it->path().filename().string(), type == fs::file_type::regular);
  }
  for (const auto& [name, regular] : regular_) byLower_.emplace(AsciiLower(name), name);
}

std::optional<TInboundIndex::TEntry> TInboundIndex::Find(std::string_view name) const {
  auto exact = regular_.find(std::string(name));
  if (exact == regular_.end()) {
    auto folded = byLower_.find(AsciiLower(std::string(name)));
    if (folded == byLower_.end()) return std::nullopt;
    exact = regular_.find(folded->second);
  }
  return TEntry{exact->first, exact->second};
}

std::vector<TInboundIndex::TEntry> TInboundIndex::Entries() const {
  std::vector<TEntry> entries;
  for (const auto& [name, regular] : regular_) entries.push_back({name, regular});
  return entries;
}

void TInboundIndex::Remove(const std::string& name) {
  if (regular_.erase(name) == 0) return;
  auto [first, last] = byLower_.equal_range(AsciiLower(name));
  for (auto it = first; it != last; ++it)
    if (it->second == name) {
      byLower_.erase(it);
      return;
    }
}

#include "nodelist/IndexFiles.h"

namespace fs = std::filesystem;

const char* IndexFileName(TTextKind kind) {
  static const char* const Names[] = {"Names.Index", "Sysops.Index", "Cities.Index", "Misc.Index"};
  return Names[static_cast<int>(kind)];
}

const char* DataFileName(TTextKind kind) {
  static const char* const Names[] = {"Names.Data", "Sysops.Data", "Cities.Data", "Misc.Data"};
  return Names[static_cast<int>(kind)];
}

fs::path CurrentIndexSet(const fs::path& indexDir) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(indexDir / IndexFile::CurrentLink, ec);
  // Only a set inside the index directory counts: the link names it relatively.
  if (ec || target.empty() || target.has_parent_path() || target.is_absolute()) return indexDir;
  return indexDir / target;
}

/*
 * Implements the few file steps the area sources share, on top of Disk(). A failed rename throws
 * EIoError, while existence checks and removals let their errors pass quietly.
 */
#include "msgbase/storage/AreaDisk.h"

#include "core/AtomicFile.h"
#include "core/Disk.h"
#include "core/Errors.h"
#include "msgbase/storage/PackedBody.h"

namespace fs = std::filesystem;

namespace AreaDisk {
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

void RemoveIfPresent(const fs::path& p) { Disk().Remove(p); }

void Rename(const fs::path& from, const fs::path& to) {
  if (Disk().Rename(from, to) != 0) throw EIoError("Cannot rename " + from.string() + " to", to, errno);
}

void CreateBodyFile(const fs::path& file) {
  TAtomicFile out(file);
  out.Write(PackedBodyMagic, sizeof PackedBodyMagic);
  out.Commit();
}
}  // namespace AreaDisk

#include "mailer/MailerFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "core/AtomicFile.h"

namespace {
// A descriptor closed with its holder.
struct TDescriptor {
  int Fd;
  explicit TDescriptor(const std::string& path) : Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  TDescriptor(TDescriptor&& other) noexcept : Fd(std::exchange(other.Fd, -1)) {}
  ~TDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
};
}  // namespace

bool TMailerFiles::Sync(const std::vector<std::string>& paths) {
  std::vector<TDescriptor> open;
  open.reserve(paths.size());
  for (const std::string& path : paths) {
    open.emplace_back(path);
    if (open.back().Fd < 0) return false;
    ::sync_file_range(open.back().Fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  bool synced = true;
  for (const TDescriptor& file : open) synced = ::fsync(file.Fd) == 0 && synced;
  return synced;
}

void TMailerFiles::SyncDirectory(const std::string& directory) {
  // The names are given; a directory that cannot be synced does not undo them.
  try {
    ::SyncDirectory(directory.empty() ? "." : directory);
  } catch (const std::exception&) {
  }
}

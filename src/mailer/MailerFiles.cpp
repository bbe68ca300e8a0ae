#include "mailer/MailerFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace {
bool Sync(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}
}  // namespace

bool TMailerFiles::Rename(const std::string& from, const std::string& to) {
  if (!Sync(from, O_RDONLY)) return false;
  if (!TQLDiskFiles::Rename(from, to)) return false;
  const std::string directory = std::filesystem::path(to).parent_path().string();
  // The name is given; a directory that cannot be synced does not undo it.
  Sync(directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY);
  return true;
}

/*
 * Implements atomic replacement through Disk(). The constructor follows links and opens a
 * temporary file, Write appends to it, and Commit flushes, closes, renames and flushes the
 * directory. Each failure throws EIoError carrying errno or a refusal text; until the rename
 * succeeds, the temporary file is removed and the target is left as it was.
 */
#include "core/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Disk.h"

namespace fs = std::filesystem;

EIoError::EIoError(const std::string& action, const fs::path& file, int errorNumber)
    : EHarbinet(action + " " + file.string() + ": " + std::strerror(errorNumber)), errorNumber_(errorNumber) {}

EIoError::EIoError(const std::string& action, const fs::path& file, const std::string& reason)
    : EHarbinet(action + " " + file.string() + ": " + reason), errorNumber_(0) {}

namespace {
// As many links as the system itself follows in one path.
constexpr int MaxLinkHops = 40;

fs::path DirectoryOf(const fs::path& file) {
  fs::path dir = file.parent_path();
  // A bare file name has an empty parent; "." keeps both the directory flush and the temporary
  // file in the working directory.
  return dir.empty() ? fs::path(".") : dir;
}

// The file that writing to `path` reaches: symbolic links are followed (a
// relative link from its own directory). The result is a plain file or does
// not exist yet; a device, pipe or directory is refused, since renaming a
// plain file over it would replace it.
fs::path WriteTarget(const fs::path& path) {
  fs::path target = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT) return target;
      throw EIoError("Cannot examine", target, errno);
    }
    if (S_ISREG(st.st_mode)) return target;
    if (!S_ISLNK(st.st_mode)) throw EIoError("Cannot replace", target, "not a regular file");
    // Checked only after the stat, so a chain of exactly 40 links still resolves; a 41st link is
    // refused.
    if (hops == MaxLinkHops) throw EIoError("Cannot follow", path, ELOOP);
    std::error_code error;
    fs::path link = fs::read_symlink(target, error);
    if (error) throw EIoError("Cannot read the link", target, error.value());
    // A relative link such as "../data/x" is resolved from the directory holding the link, not
    // from the working directory.
    target = link.is_absolute() ? link : DirectoryOf(target) / link;
  }
}
}  // namespace

TAtomicFile::TAtomicFile(fs::path target, fs::path temp, mode_t mode)
    : target_(std::move(target)), temp_(std::move(temp)) {
  if (temp_.empty()) {
    target_ = WriteTarget(target_);
    std::string name = target_.filename().string();
    // For "/a/msgbase.dat" the pattern becomes "/a/.msgbase.dat.XXXXXX": same directory, so the
    // rename stays on one file system.
    name.insert(name.begin(), '.');
    name += ".XXXXXX";
    std::string pattern = (DirectoryOf(target_) / name).string();
    fd_ = Disk().MakeTemp(pattern, mode);
    if (fd_ < 0) throw EIoError("Cannot create a temporary file for", target_, errno);
    temp_ = pattern;
    return;
  }
  // A caller-named temporary file is truncated, so no bytes from an earlier attempt reach the
  // target.
  fd_ = Disk().Open(temp_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd_ < 0) throw EIoError("Cannot create", temp_, errno);
}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Without Commit the partial file is discarded; after Commit fd_ is -1, so nothing is removed
    // here.
    Disk().Remove(temp_);
  }
}

void TAtomicFile::Write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = Disk().Write(fd_, p, size);
    if (n < 0) {
      // An interrupted write is retried; a short write advances p and the loop writes the rest.
      if (errno == EINTR) continue;
      throw EIoError("Cannot write", temp_, errno);
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
}

void TAtomicFile::Commit() {
  if (Disk().Sync(fd_) != 0) throw EIoError("Cannot flush", temp_, errno);
  int closeResult = ::close(fd_);
  // Cleared before the result is checked, so the destructor never closes the descriptor a second
  // time.
  fd_ = -1;
  if (closeResult != 0) {
    int error = errno;
    Disk().Remove(temp_);
    throw EIoError("Cannot close", temp_, error);
  }
  if (Disk().Rename(temp_, target_) != 0) {
    int error = errno;
    Disk().Remove(temp_);
    throw EIoError("Cannot rename to", target_, error);
  }
  // Makes the rename itself durable; otherwise a crash could bring back the old directory entry.
  SyncDirectory(DirectoryOf(target_));
}

void WriteFileAtomically(const fs::path& file, std::string_view bytes, mode_t mode) {
  TAtomicFile out(file, {}, mode);
  out.Write(bytes);
  out.Commit();
}

void SyncDirectory(const fs::path& directory) {
  if (Disk().SyncDirectory(directory) != 0) throw EIoError("Cannot flush directory", directory, errno);
}

/*
 * Wraps one descriptor for the area's positioned I/O. Reads and size queries go straight to the
 * system calls; opens that may write, plus writes, truncation and data flushes, go through Disk().
 * Reads and writes loop until the whole range is done and retry on EINTR. Any other failure throws
 * EIoError with the path and errno.
 */
#include "msgbase/storage/AreaFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/Disk.h"

TAreaFile::TAreaFile(std::filesystem::path file, TMode mode) : path_(std::move(file)) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case TMode::Read: flags |= O_RDONLY; break;
    case TMode::ReadWrite: flags |= O_RDWR; break;
    case TMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  // A read-only open bypasses Disk(). Only opens that may write or create go through it, and a
  // newly created file gets mode 0644.
  fd_ = mode == TMode::Read ? ::open(path_.c_str(), flags) : Disk().Open(path_, flags, 0644);
  if (fd_ < 0) throw EIoError("Cannot open", path_, errno);
}

TAreaFile::~TAreaFile() { ::close(fd_); }

uint64_t TAreaFile::Size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw EIoError("Cannot examine", path_, errno);
  return static_cast<uint64_t>(st.st_size);
}

bool TAreaFile::ReadAt(uint64_t pos, void* data, size_t size) const {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(pos));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EIoError("Cannot read", path_, errno);
    }
    // When pread returns 0 the file has ended. Bytes already copied stay in `data`, but the caller
    // only learns that the range was not whole.
    if (n == 0) return false;
    p += n;
    pos += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::vector<uint8_t> TAreaFile::ReadAll() const {
  std::vector<uint8_t> bytes(Size());
  // A short read here means the file shrank after Size() was taken. No errno describes that, so it
  // is reported as EIO.
  if (!ReadAt(0, bytes.data(), bytes.size())) throw EIoError("Cannot read", path_, EIO);
  return bytes;
}

void TAreaFile::WriteAt(uint64_t pos, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = Disk().WriteAt(fd_, p, size, static_cast<off_t>(pos));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EIoError("Cannot write", path_, errno);
    }
    p += n;
    pos += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
}

void TAreaFile::Truncate(uint64_t size) {
  if (Disk().Truncate(fd_, static_cast<off_t>(size)) != 0) throw EIoError("Cannot truncate", path_, errno);
}

void TAreaFile::StartWriteback(uint64_t pos, size_t size) {
  // Only a hint: a failure here shows again at Sync, which is checked.
  ::sync_file_range(fd_, static_cast<off_t>(pos), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
}

void TAreaFile::Sync() {
  // The data and the size that reaches it; time stamps are not worth a
  // journal commit of their own.
  if (Disk().SyncData(fd_) != 0) throw EIoError("Cannot flush", path_, errno);
}

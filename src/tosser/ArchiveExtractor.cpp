#include "tosser/ArchiveExtractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "tosser/UnpackTarget.h"

namespace {

constexpr size_t ReadBlockSize = 64 * 1024;

using TArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

class TFileDescriptor {
public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() { ::close(fd_); }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return fd_; }

private:
  int fd_;
};

[[noreturn]] void Fail(archive* a, const std::filesystem::path& file) {
  const char* text = archive_error_string(a);
  throw EUnpackError(file.string() + ": " + (text ? text : "unreadable archive"));
}

void EnableFormat(archive* a, TArchiveFormat format) {
  switch (format) {
    case TArchiveFormat::Zip:
      archive_read_support_format_zip(a);
      break;
    case TArchiveFormat::Lha:
      archive_read_support_format_lha(a);
      break;
    case TArchiveFormat::Rar:
      archive_read_support_format_rar(a);
      archive_read_support_format_rar5(a);
      break;
  }
}

void WriteAll(int fd, const char* data, size_t size, const std::filesystem::path& archivePath) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      throw EUnpackError("write error while unpacking " + archivePath.string() + ": " + std::strerror(errno));
    data += written;
    size -= static_cast<size_t>(written);
  }
}

// Counts what the data blocks hold, not what the entry header claims.
void ExtractEntry(archive* a, archive_entry* entry, const std::filesystem::path& archivePath, TUnpackTarget& target,
                  const TUnpackControl& control, uint64_t& unpacked) {
  const char* name = archive_entry_pathname(entry);
  TFileDescriptor file(target.CreateFile(name ? name : ""));
  std::unique_ptr<char[]> block(new char[ReadBlockSize]);
  for (;;) {
    control.Check();
    const la_ssize_t got = archive_read_data(a, block.get(), ReadBlockSize);
    if (got < 0)
      Fail(a, archivePath);
    if (got == 0)
      break;
    control.CheckOutput(unpacked += static_cast<uint64_t>(got));
    WriteAll(file.Get(), block.get(), static_cast<size_t>(got), archivePath);
  }
}

}  // namespace

void ExtractArchive(const std::filesystem::path& archivePath, TArchiveFormat format, TUnpackTarget& target,
                    const TUnpackControl& control) {
  TArchivePtr a(archive_read_new(), &archive_read_free);
  if (!a)
    throw EUnpackError("libarchive: out of memory");
  EnableFormat(a.get(), format);
  if (archive_read_open_filename(a.get(), archivePath.c_str(), ReadBlockSize) != ARCHIVE_OK)
    Fail(a.get(), archivePath);
  uint64_t unpacked = 0;
  for (;;) {
    control.Check();
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF)
      break;
    if (status < ARCHIVE_WARN)
      Fail(a.get(), archivePath);
    const bool regularFile = archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr &&
                             archive_entry_symlink(entry) == nullptr;
    if (regularFile)
      ExtractEntry(a.get(), entry, archivePath, target, control, unpacked);
  }
}

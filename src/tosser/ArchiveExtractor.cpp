/*
 * Extracts the regular files of a ZIP, LHA or RAR archive through libarchive, whose functions are
 * resolved on first use through Lib(). ExtractArchive opens a reader with only the chosen format
 * enabled and walks the headers. It hands each regular file to ExtractEntry, which gets a
 * descriptor from the target and copies the data blocks into it through WriteAll. One running
 * total, `unpacked`, is carried across all entries, so the output budget covers the whole archive
 * rather than each file. Library failures become EUnpackError through Fail.
 */
#include "tosser/ArchiveExtractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/SharedLibrary.h"
#include "tosser/UnpackTarget.h"

namespace {

// Used both as the size of the read buffer each entry allocates and as the block size passed when
// the archive file is opened.
constexpr size_t ReadBlockSize = 64 * 1024;

// The functions of libarchive this file calls, loaded with the first
// archive: a run without archives never loads the library.
struct TArchiveLibrary {
  static constexpr const char* Name = "libarchive.so.13";
  HB_LIBRARY_FUNCTION(Name, archive_read_new);
  HB_LIBRARY_FUNCTION(Name, archive_read_free);
  HB_LIBRARY_FUNCTION(Name, archive_error_string);
  HB_LIBRARY_FUNCTION(Name, archive_read_support_format_zip);
  HB_LIBRARY_FUNCTION(Name, archive_read_support_format_lha);
  HB_LIBRARY_FUNCTION(Name, archive_read_support_format_rar);
  HB_LIBRARY_FUNCTION(Name, archive_read_support_format_rar5);
  HB_LIBRARY_FUNCTION(Name, archive_read_open_filename);
  HB_LIBRARY_FUNCTION(Name, archive_read_next_header);
  HB_LIBRARY_FUNCTION(Name, archive_read_data);
  HB_LIBRARY_FUNCTION(Name, archive_entry_pathname);
  HB_LIBRARY_FUNCTION(Name, archive_entry_filetype);
  HB_LIBRARY_FUNCTION(Name, archive_entry_hardlink);
  HB_LIBRARY_FUNCTION(Name, archive_entry_symlink);
};

// Loaded once; a library that cannot be loaded makes the archive one that
// cannot be unpacked, and is tried again with the next archive.
const TArchiveLibrary& Lib() {
  try {
    // A function-local static whose constructor throws is not marked initialised, so the next call
    // runs the constructor again; that is what lets a failed load be retried with the next
    // archive.
    static const TArchiveLibrary library;
    return library;
  } catch (const ESharedLibrary& e) {
    throw EUnpackError(e.what());
  }
}

using TArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

// Owns the descriptor returned by the target's CreateFile and closes it on every exit from
// ExtractEntry, including throws from Check, CheckOutput, Fail or WriteAll.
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

// Prefixes libarchive's last error for this reader with the archive path, falling back to a fixed
// text when the library reports none.
[[noreturn]] void Fail(archive* a, const std::filesystem::path& file) {
  const char* text = Lib().archive_error_string(a);
  throw EUnpackError(file.string() + ": " + (text ? text : "unreadable archive"));
}

// Only the requested format is registered, so reading an archive of another format fails and ends
// in Fail; RAR registers both the older RAR reader and the RAR5 reader.
void EnableFormat(archive* a, TArchiveFormat format) {
  switch (format) {
    case TArchiveFormat::Zip:
      Lib().archive_read_support_format_zip(a);
      break;
    case TArchiveFormat::Lha:
      Lib().archive_read_support_format_lha(a);
      break;
    case TArchiveFormat::Rar:
      Lib().archive_read_support_format_rar(a);
      Lib().archive_read_support_format_rar5(a);
      break;
  }
}

// Loops because write may store fewer bytes than asked. EINTR repeats the same call, while any
// other failure or a zero-byte write throws with errno's text.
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
  // A missing path name is passed to the target as an empty name.
  const char* name = Lib().archive_entry_pathname(entry);
  TFileDescriptor file(target.CreateFile(name ? name : ""));
  std::unique_ptr<char[]> block(new char[ReadBlockSize]);
  for (;;) {
    control.Check();
    const la_ssize_t got = Lib().archive_read_data(a, block.get(), ReadBlockSize);
    if (got < 0)
      Fail(a, archivePath);
    if (got == 0)
      break;
    // The total is raised by this block and checked before the block is written. With a budget of
    // 100 KiB and 90 KiB already written, a 64 KiB block brings the total to 154 KiB, and
    // CheckOutput can throw before any of it reaches the file.
    control.CheckOutput(unpacked += static_cast<uint64_t>(got));
    WriteAll(file.Get(), block.get(), static_cast<size_t>(got), archivePath);
  }
}

}  // namespace

void ExtractArchive(const std::filesystem::path& archivePath, TArchiveFormat format, TUnpackTarget& target,
                    const TUnpackControl& control) {
  // The unique_ptr frees the reader on every path, Fail's throws included, using the library's own
  // free function as deleter.
  TArchivePtr a(Lib().archive_read_new(), Lib().archive_read_free);
  if (!a)
    throw EUnpackError("libarchive: out of memory");
  EnableFormat(a.get(), format);
  if (Lib().archive_read_open_filename(a.get(), archivePath.c_str(), ReadBlockSize) != ARCHIVE_OK)
    Fail(a.get(), archivePath);
  uint64_t unpacked = 0;
  for (;;) {
    control.Check();
    archive_entry* entry = nullptr;
    const int status = Lib().archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF)
      break;
    // Statuses at or above ARCHIVE_WARN continue, so an entry read with a warning is still
    // extracted; ARCHIVE_FAILED and ARCHIVE_FATAL lie below it and throw.
    if (status < ARCHIVE_WARN)
      Fail(a.get(), archivePath);
    // An entry typed as a regular file but carrying a hard-link or symlink target is skipped as a
    // link. The next read_next_header passes over the data a skipped entry leaves unread.
    const bool regularFile = Lib().archive_entry_filetype(entry) == AE_IFREG &&
                             Lib().archive_entry_hardlink(entry) == nullptr &&
                             Lib().archive_entry_symlink(entry) == nullptr;
    if (regularFile)
      ExtractEntry(a.get(), entry, archivePath, target, control, unpacked);
  }
}

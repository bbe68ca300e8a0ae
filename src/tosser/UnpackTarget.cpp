#include "tosser/UnpackTarget.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/SafeFileName.h"
#include "core/TextHelpers.h"
#include "tosser/UnpackControl.h"

namespace fs = std::filesystem;

namespace {

std::string CountedName(const std::string& name, uint64_t n) {
  if (n == 0)
    return name;
  const fs::path path(name);
  return path.stem().string() + "_" + std::to_string(n) + path.extension().string();
}

}  // namespace

TUnpackTarget::TUnpackTarget(fs::path directory) : directory_(std::move(directory)) {}

TUnpackTarget::~TUnpackTarget() {
  for (const fs::path& file : placed_)
    ::unlink(file.c_str());
}

void TUnpackTarget::Commit() {
  // One sync of the file system makes every placed file and its directory
  // entry durable; a sync per file would cost one disk flush each.
  const int fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::syncfs(fd) == 0;
  const int error = errno;
  if (fd >= 0)
    ::close(fd);
  if (!synced)
    throw EUnpackError(
        UnpackText("MSG_NotStored", {Utf8ToUtf16(directory_.string()), Utf8ToUtf16(std::strerror(error))}));
  placed_.clear();
}

std::string TUnpackTarget::EntryFileName(std::string_view entryName) {
  const size_t slash = entryName.find_last_of("/\\");
  return SafeFileNameComponent(slash == std::string_view::npos ? entryName : entryName.substr(slash + 1));
}

template <class TPlace>
fs::path TUnpackTarget::PlaceUnique(std::string_view entryName, const char* action, TPlace place) {
  const std::string name = EntryFileName(entryName);
  // Every name this target tried is taken, so the next copy of a name starts
  // after the last counter tried for it: each counter is tried once.
  for (uint64_t& n = nextCounter_[name];; ++n) {
    fs::path candidate = directory_ / CountedName(name, n);
    if (place(candidate)) {
      placed_.push_back(candidate);
      ++n;
      return candidate;
    }
    if (errno != EEXIST)
      throw EUnpackError(std::string(action) + " " + candidate.string() + ": " + std::strerror(errno));
  }
}

int TUnpackTarget::CreateFile(std::string_view entryName) {
  int fd = -1;
  PlaceUnique(entryName, "Datei kann nicht angelegt werden:", [&fd](const fs::path& candidate) {
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd >= 0;
  });
  return fd;
}

void TUnpackTarget::MoveIn(const fs::path& file, std::string_view entryName) {
  PlaceUnique(entryName, "Datei kann nicht verschoben werden:", [&file](const fs::path& candidate) {
    return ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0;
  });
}

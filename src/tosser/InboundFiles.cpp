#include "tosser/InboundFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/AtomicFile.h"
#include "core/Disk.h"

namespace fs = std::filesystem;

namespace {
constexpr std::array<std::string_view, 7> Days = {"mo", "tu", "we", "th", "fr", "sa", "su"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The extension after the last dot, or an empty view when there is none or
// the name is only an extension.
std::string_view Extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::vector<std::string> RegularFiles(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->symlink_status(typeError).type() == fs::file_type::regular)
      names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Copies `from` to a new file `to` and flushes it; the caller removes `from`.
void CopyFlushed(const fs::path& from, const fs::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw EIoError("open", from, errno);
  int out = Disk().Open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    int e = errno;
    ::close(in);
    throw EIoError("create", to, e);
  }
  char buffer[65536];
  int error = 0;
  const char* action = "read";
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error = errno;
      break;
    }
    for (ssize_t done = 0; done < n && error == 0;) {
      ssize_t w = Disk().Write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) error = errno, action = "write";
      else done += w;
    }
    if (error != 0) break;
  }
  if (error == 0 && Disk().Sync(out) != 0) error = errno, action = "write";
  ::close(in);
  if (::close(out) != 0 && error == 0) error = errno, action = "write";
  if (error != 0) {
    Disk().Remove(to);
    throw EIoError(action, to, error);
  }
}
}  // namespace

int BundleDay(std::string_view fileName) {
  std::string_view ext = Extension(fileName);
  if (ext.size() != 3 || ext[2] < '0' || ext[2] > '9') return -1;
  for (size_t day = 0; day < Days.size(); ++day)
    if (Lower(ext[0]) == Days[day][0] && Lower(ext[1]) == Days[day][1]) return static_cast<int>(day);
  return -1;
}

bool IsPacketName(std::string_view fileName) {
  std::string_view ext = Extension(fileName);
  return ext.size() == 3 && Lower(ext[0]) == 'p' && Lower(ext[1]) == 'k';
}

std::vector<std::string> ListBundles(const fs::path& directory) {
  std::vector<std::string> bundles;
  for (const std::string& name : RegularFiles(directory))
    if (BundleDay(name) >= 0) bundles.push_back(name);
  std::stable_sort(bundles.begin(), bundles.end(),
                   [](const std::string& a, const std::string& b) { return BundleDay(a) < BundleDay(b); });
  return bundles;
}

std::vector<std::string> ListPackets(const fs::path& directory) {
  std::vector<std::string> packets;
  for (const std::string& name : RegularFiles(directory))
    if (IsPacketName(name)) packets.push_back(name);
  return packets;
}

void MoveFileInto(const fs::path& file, const fs::path& directory, const std::string& name) {
  const fs::path target = directory / name;
  if (Disk().Rename(file, target) == 0) return;
  if (errno != EXDEV) throw EIoError("rename", file, errno);
  CopyFlushed(file, target);
  SyncDirectory(directory);
  if (Disk().Remove(file) != 0) throw EIoError("delete", file, errno);
}

std::string MoveFileUnique(const fs::path& file, const fs::path& directory) {
  const std::string stem = file.stem().string();
  const std::string ext = file.extension().string();
  for (int n = 0;; ++n) {
    std::string name = n == 0 ? file.filename().string() : stem + "_" + std::to_string(n) + ext;
    fs::path target = directory / name;
    // A hard link never replaces a file; the original is removed after it.
    if (Disk().Link(file, target) == 0) {
      if (Disk().Remove(file) != 0) throw EIoError("delete", file, errno);
      return name;
    }
    if (errno != EEXIST) throw EIoError("link", file, errno);
  }
}

std::optional<std::string> ClearDirectoryName(const fs::path& inbound, std::string_view name) {
  const fs::path path = inbound / name;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status) || fs::is_directory(status)) return std::nullopt;
  return MoveFileUnique(path, inbound);
}

#include "outbound/FlowFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>

#include "core/AtomicFile.h"
#include "core/Disk.h"
#include "core/Log.h"

namespace fs = std::filesystem;

namespace {
// A flow file larger than this is no list of files; it is not read.
constexpr std::uintmax_t MaxFlowFileSize = 16u << 20;

void WriteAll(int fd, const std::string& bytes, const fs::path& file) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = Disk().Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EIoError("append to", file, n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
}

// True when the file's last byte is not a line end.
bool LastLineOpen(int fd, const fs::path& file) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw EIoError("read", file, errno);
  if (st.st_size == 0) return false;
  char last = 0;
  if (::pread(fd, &last, 1, st.st_size - 1) != 1) throw EIoError("read", file, errno);
  return last != '\n';
}

// Reads the non-empty lines into `lines`; false when the file could not be
// read to its end.
bool ReadLines(const fs::path& flowFile, std::vector<std::string>& lines) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(flowFile, error);
  if (error) return false;
  if (size > MaxFlowFileSize) {
    LogWarning("Flow file " + flowFile.string() + " is too large to be a list of files; it is not read");
    return false;
  }
  std::ifstream in(flowFile, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // A lone CR before the line end (a last line that ended in CR before a
    // line end was appended after it) is no part of any name.
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return in.eof();
}
}  // namespace

std::vector<std::string> ReadFlowLines(const fs::path& flowFile) {
  std::vector<std::string> lines;
  ReadLines(flowFile, lines);
  return lines;
}

fs::path FlowLinePath(const fs::path& flowFile, const std::string& path) {
  fs::path p(path);
  return (p.is_absolute() ? p : flowFile.parent_path() / p).lexically_normal();
}

void AppendFlowLines(const fs::path& flowFile, const std::vector<TFlowLine>& lines) {
  const bool existed = fs::exists(flowFile);
  int fd = Disk().Open(flowFile, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw EIoError("open", flowFile, errno);
  try {
    std::string bytes = LastLineOpen(fd, flowFile) ? "\r\n" : "";
    for (const TFlowLine& line : lines) bytes += FlowLineText(line) + "\r\n";
    WriteAll(fd, bytes, flowFile);
    if (Disk().Sync(fd) != 0) throw EIoError("sync", flowFile, errno);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  if (!existed) SyncDirectory(flowFile.parent_path());
}

bool RemoveFlowLines(const fs::path& flowFile, const std::set<fs::path>& files) {
  try {
    std::vector<std::string> lines;
    if (!ReadLines(flowFile, lines)) throw EIoError("read", flowFile, "not readable to its end");
    std::string kept;
    bool removed = false;
    for (const std::string& line : lines) {
      if (files.contains(FlowLinePath(flowFile, ParseFlowLine(line).Path)))
        removed = true;
      else
        kept += line + "\r\n";
    }
    if (!removed) return true;
    // The previous version stays beside it: a second name for the old file,
    // which the rename below leaves in place.
    fs::path old = flowFile;
    old += ".old";
    fs::path oldTemp = flowFile;
    oldTemp += ".old.tmp";
    Disk().Remove(oldTemp);
    if (Disk().Link(flowFile, oldTemp) != 0) fs::copy_file(flowFile, oldTemp, fs::copy_options::overwrite_existing);
    if (Disk().Rename(oldTemp, old) != 0) throw EIoError("rename", oldTemp, errno);
    if (!kept.empty()) {
      WriteFileAtomically(flowFile, kept);
      return true;
    }
    // Everything listed went out: an empty list and its previous version
    // would only clutter the outbound.
    if (Disk().Remove(flowFile) != 0 && errno != ENOENT) throw EIoError("remove", flowFile, errno);
    Disk().Remove(old);
    return true;
  } catch (const std::exception& e) {
    LogWarning("Flow file " + flowFile.string() + " could not be rewritten: " + e.what());
    return false;
  }
}

#include "tosser/ExternalUnpacker.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tosser/ProgramRunner.h"
#include "tosser/UnpackTarget.h"

namespace fs = std::filesystem;

namespace {

// A directory only this process uses, inside the destination (so that moving
// out is a rename), with "in" for the link to the archive and "out" for the
// program to unpack into. Removed with everything in it.
class TPrivateDir {
public:
  explicit TPrivateDir(const fs::path& parent) {
    std::string pattern = (parent / ".unpack-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw EUnpackError("cannot create a working directory in " + parent.string() + ": " +
                         std::strerror(errno));
    path_ = pattern;
    for (const char* sub : {"in", "out"})
      if (::mkdir((path_ / sub).c_str(), 0700) != 0)
        throw EUnpackError("cannot create the working directory " + (path_ / sub).string() + ": " +
                           std::strerror(errno));
  }
  ~TPrivateDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TPrivateDir(const TPrivateDir&) = delete;
  TPrivateDir& operator=(const TPrivateDir&) = delete;

  fs::path In() const { return path_ / "in"; }
  fs::path Out() const { return path_ / "out"; }

private:
  fs::path path_;
};

// The regular files below `dir`, never following a link, in name order.
std::vector<fs::path> RegularFilesBelow(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->symlink_status().type() == fs::file_type::regular)
      files.push_back(it->path());
  if (ec)
    throw EUnpackError("the unpacked files in " + dir.string() + " cannot be read: " + ec.message());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

bool RunExternalUnpacker(std::vector<std::string> argv, const fs::path& archive, const std::string& archiveExtension,
                         TUnpackTarget& target, const TUnpackControl& control, const std::string& debianPackage) {
  TPrivateDir work(target.Directory());
  const fs::path archivePath = fs::absolute(archive);
  if (archiveExtension.empty()) {
    argv.push_back(archivePath.string());
  } else {
    const fs::path link = work.In() / ("archive" + archiveExtension);
    if (::symlink(archivePath.c_str(), link.c_str()) != 0)
      throw EUnpackError("cannot link to " + archivePath.string() + ": " +
                         std::strerror(errno));
    argv.push_back(link.string());
  }
  if (RunProgram(argv, work.Out(), control, debianPackage) != 0)
    return false;
  for (const fs::path& file : RegularFilesBelow(work.Out())) {
    ::chmod(file.c_str(), 0644);
    target.MoveIn(file, file.filename().string());
  }
  return true;
}

#pragma once
// A directory of this fuzzing process's own under the temporary directory,
// made on first use and removed with all it holds when the process ends.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

inline const std::filesystem::path& FuzzWorkDir(const std::string& prefix) {
  struct TWorkDir {
    std::filesystem::path Path;
    ~TWorkDir() {
      std::error_code ignored;
      std::filesystem::remove_all(Path, ignored);
    }
  };
  static const TWorkDir dir{[&prefix] {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) ::abort();
    return std::filesystem::path(pattern);
  }()};
  return dir.Path;
}

#pragma once
// Waits until a process holds the flock on a file, read from /proc/locks so
// that the probe itself never takes the lock.
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

inline bool WaitUntilLocked(const std::filesystem::path& lockFile, pid_t pid) {
  const std::string holder = " " + std::to_string(pid) + " ";
  for (int i = 0; i < 1000; ++i) {
    struct stat st {};
    if (::stat(lockFile.c_str(), &st) == 0) {
      const std::string inode = ":" + std::to_string(st.st_ino) + " ";
      std::ifstream locks("/proc/locks");
      for (std::string line; std::getline(locks, line);)
        if (line.find("FLOCK") != std::string::npos && line.find(holder) != std::string::npos &&
            line.find(inode) != std::string::npos)
          return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

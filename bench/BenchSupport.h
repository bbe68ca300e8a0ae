#pragma once
// What the transfer benchmarks share: timing a piece of work, a line of
// the result table, a file of random bytes to move, and an owner that
// hands out one file to send.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>

#include "comm/Protocol.h"

// Seconds `work` took.
inline double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One line of a transfer benchmark's table: the time and the rate, or
// FAILED for a negative time.
inline void Report(const char* what, double seconds, uint64_t bytes) {
  if (seconds < 0) {
    std::printf("  %-24s FAILED\n", what);
    return;
  }
  std::printf("  %-24s %7.2f s  %8.1f MB/s\n", what, seconds, static_cast<double>(bytes) / 1e6 / seconds);
}

// Writes `megabytes` MiB of seeded random bytes to `file`, which nothing
// compresses.
inline void WriteRandomFile(const std::filesystem::path& file, uint64_t megabytes) {
  std::filesystem::create_directories(file.parent_path());
  std::mt19937_64 random(1);
  std::string block(1 << 20, '\0');
  FILE* out = std::fopen(file.c_str(), "wb");
  for (uint64_t i = 0; i < megabytes; ++i) {
    for (size_t at = 0; at < block.size(); at += 8) {
      const uint64_t value = random();
      std::memcpy(block.data() + at, &value, 8);
    }
    std::fwrite(block.data(), 1, block.size(), out);
  }
  std::fclose(out);
}

// Hands out `Path` once, then nothing.
class TOneFileOwner : public TQLProtocolEvents {
public:
  std::string Path;
  void TxFile(std::string& path, std::string& /*alias*/) override { path = std::exchange(Path, {}); }
};

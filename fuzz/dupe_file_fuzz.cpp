// Loads arbitrary bytes as the dupe file and uses the ring it gives.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Log.h"
#include "tosser/DupeChecker.h"

namespace {

// The dupe file of this fuzzing process, in memory where possible; removed
// when the process ends.
struct TDupeFile {
  std::filesystem::path Path =
      (std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) /
      ("harbinet-dupe-fuzz-" + std::to_string(::getpid()));
  ~TDupeFile() { std::filesystem::remove(Path); }
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogSink([](TLogLevel, const std::string&) {});  // damaged files are the normal case here
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TDupeFile dupeFile;
  const std::filesystem::path& file = dupeFile.Path;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TDupeChecker checker(file);
  Check(checker.Count() <= DupeRingSize && checker.Last() <= DupeRingSize);
  Check(!checker.CheckAndAddKey(0xDEADBEEF) || checker.Count() > 0);
  Check(checker.CheckAndAddKey(0xDEADBEEF));
  Check(checker.Last() >= 1 && checker.Count() >= 1);
  return 0;
}

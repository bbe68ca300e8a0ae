// Loads arbitrary bytes as the dupe file (either layout it may have), uses
// the ring it gives and reads back what it saves.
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
  const TDupeKey key{0xDEADBEEF, 0x600DF00D};
  Check(!checker.CheckAndAddKey(key) || checker.Count() > 0);
  Check(checker.CheckAndAddKey(key));
  Check(checker.Last() >= 1 && checker.Count() >= 1);
  checker.Save();
  TDupeChecker reloaded(file);
  Check(reloaded.Count() == checker.Count() && reloaded.Last() == checker.Last() && reloaded.IsKnown(key));
  return 0;
}

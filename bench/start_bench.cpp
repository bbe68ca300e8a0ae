// Start-up benchmark: the program as users run it, "harbinet --version"
// and "harbinet area list" on a fresh profile, beside /bin/true (the cost
// of starting any process). Each is run many times; the table shows the
// fastest run, the mean and the peak memory.
// Usage: start_bench [PATH_TO_HARBINET] [RUNS]   (default: the built
// program, 200 runs)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace fs = std::filesystem;

namespace {
void Row(const char* what, const std::vector<std::string>& argv, int runs) {
  double best = 1e9, total = 0;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    const TProgramRun run = RunMeasured(argv);
    if (!run.Ran) {
      std::printf("  %-34s FAILED\n", what);
      return;
    }
    best = std::min(best, run.Seconds);
    total += run.Seconds;
    peak = std::max(peak, run.PeakKb);
  }
  std::printf("  %-34s %8.2f ms %8.2f ms %8ld KB\n", what, best * 1e3, total / runs * 1e3, peak);
}
}  // namespace

int main(int argc, char** argv) {
  const std::string harbinet = argc > 1 ? argv[1] : HARBINET_BINARY;
  const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 200);
  std::string pattern = (fs::temp_directory_path() / "start-bench-XXXXXX").string();
  const fs::path home = ::mkdtemp(pattern.data());
  // The profile's first run makes its directories and files.
  RunMeasured({harbinet, "--home", home.string(), "area", "list"});
  std::printf("start-up, %d runs each          %11s %11s %11s\n", runs, "fastest", "mean", "peak");
  Row("/bin/true", {"/bin/true"}, runs);
  Row("harbinet --version", {harbinet, "--version"}, runs);
  Row("harbinet area list (empty profile)", {harbinet, "--home", home.string(), "area", "list"}, runs);
  std::error_code ec;
  fs::remove_all(home, ec);
  return 0;
}

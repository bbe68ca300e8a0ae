// Maintenance benchmark: an area of N messages (default 100,000; bodies of
// about 1.5 KB), half of them arrived long ago and read. Maintenance removes
// that half by age (index records only, no body read), then compaction
// rewrites the body file. Prints messages per second for both and the bytes
// compaction wrote per second beside a plain copy of the compacted body file,
// the physical limit of that rewrite.
// Usage: maintenance_bench [MESSAGES] [DIRECTORY]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "msgbase/maintain/AreaMaintenance.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaGuards.h"

namespace {
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A stored echomail message of about 1.5 KB of words.
std::string Message(int id, std::mt19937& rng) {
  static const char* const Words[] = {"the",  "point", "node",  "mail",   "echo",   "packet", "message", "system",
                                      "zone", "net",   "about", "uplink", "binkp",  "sysop",  "nodelist", "file"};
  std::string b = {2, 0, 1, 0, 10, 0, 0x7B, 0, static_cast<char>(0xD2), 0x04, 0, 0, 0, 0};
  std::string date = "05 Jan 24  23:59:01";
  date.resize(20, '\0');
  b += date + "All" + '\0' + "Sender " + std::to_string(id % 997) + '\0' + "Subject " + std::to_string(id) + '\0';
  b += "AREA:BENCH.ECHO\r";
  const size_t size = 800 + rng() % 1400;
  while (b.size() < size) {
    std::string line;
    while (line.size() < 60) line += std::string(Words[rng() % std::size(Words)]) + " ";
    b += line + "\r";
  }
  return b + '\0';
}
}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  std::string pattern = (dir / "harbinet-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path work = pattern;
  TArea area("BENCH", work / "bench");
  TAreaSettings settings = area.Settings();
  settings.ApplyAge = true;
  settings.MaxAge = 90;
  settings.ApplyNumber = false;
  area.SetSettings(settings);

  std::mt19937 rng(42);
  for (int i = 0; i < count; ++i) area.AddMessage(std::make_unique<TMail>(Message(i, rng), TMailHeader{}));
  area.Flush(false);
  // Every second message arrived 200 days ago; all are read.
  const uint32_t old = static_cast<uint32_t>(std::time(nullptr)) - 200u * 86400u;
  {
    TOpenArea open(area);
    for (int i = 0; i < area.Count(); i += 2) {
      TMailHeader h = area.GetEntry(i);
      h.DateArrived = old;
      area.SetEntry(i, h);
    }
  }
  const auto bodyFile = area.FilePath(".PackedBody");
  std::printf("%d messages, body file %.1f MB\n", count, static_cast<double>(std::filesystem::file_size(bodyFile)) / 1e6);

  TAreaLockGuard lock(area, true);
  auto start = Clock::now();
  const TMaintainResult result = MaintainArea(area, TodayLocal());
  const double maintain = Since(start);
  std::printf("%-34s %8.3f s %10.0f msg/s (%d removed)\n", "maintenance (no body read)", maintain, count / maintain,
              result.Removed);

  start = Clock::now();
  area.CompactBody();
  const double compact = Since(start);
  const double written = static_cast<double>(std::filesystem::file_size(bodyFile));
  std::printf("%-34s %8.3f s %10.0f msg/s %8.1f MB/s written\n", "compaction", compact, area.Count() / compact,
              written / 1e6 / compact);

  start = Clock::now();
  std::filesystem::copy_file(bodyFile, work / "copy");
  const double copy = Since(start);
  std::printf("%-34s %8.3f s %21s %8.1f MB/s\n", "plain copy of the new body file", copy, "", written / 1e6 / copy);
  std::printf("compaction / plain copy: %.2fx\n", compact / copy);
  std::filesystem::remove_all(work);
  return 0;
}

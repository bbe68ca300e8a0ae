// Maintenance benchmark: an area of N messages (default 100,000; bodies of
// about 1.5 KB), half of them arrived long ago and read. Maintenance removes
// that half by age (index records only, no body read), then compaction
// rewrites the body file. Two layouts: the old half first, as an area that
// grew in arrival order has it (the kept blocks are one run), and every
// second message old, the scattered worst case. Prints messages per second for both and the bytes
// compaction wrote per second beside a plain copy of the compacted body file,
// the physical limit of that rewrite, plain and synced to disk.
// Usage: maintenance_bench [MESSAGES] [DIRECTORY]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

namespace {
// One area built, maintained and compacted; `old` says which messages
// arrived 200 days ago.
void RunLayout(const std::filesystem::path& work, int count, const char* layout, bool (*old)(int i, int count)) {
  std::printf("-- %s\n", layout);
  std::filesystem::create_directories(work);
  TArea area("BENCH", work / "bench");
  TAreaSettings settings = area.Settings();
  settings.ApplyAge = true;
  settings.MaxAge = 90;
  settings.ApplyNumber = false;
  area.SetSettings(settings);

  std::mt19937 rng(42);
  for (int i = 0; i < count; ++i) area.AddMessage(std::make_unique<TMail>(Message(i, rng), TMailHeader{}));
  area.Flush(false);
  const uint32_t arrived = static_cast<uint32_t>(std::time(nullptr)) - 200u * 86400u;
  {
    TOpenArea open(area);
    for (int i = 0; i < area.Count(); ++i) {
      if (!old(i, count)) continue;
      TMailHeader h = area.GetEntry(i);
      h.DateArrived = arrived;
      area.SetEntry(i, h);
    }
  }
  const auto bodyFile = area.FilePath(".PackedBody");
  std::printf("%d messages, body file %.1f MB\n", count, static_cast<double>(std::filesystem::file_size(bodyFile)) / 1e6);

  TAreaLockGuard lock(area, true);
  // As the maintenance run does: the area stays open across both steps.
  std::optional<TOpenArea> open(std::in_place, area);
  auto start = Clock::now();
  const TMaintainResult result = MaintainArea(area, TodayLocal());
  const double maintain = Since(start);
  std::printf("%-34s %8.3f s %10.0f msg/s (%d removed)\n", "maintenance (no body read)", maintain, count / maintain,
              result.Removed);

  start = Clock::now();
  area.CompactBody();
  open.reset();
  const double compact = Since(start);
  const double written = static_cast<double>(std::filesystem::file_size(bodyFile));
  std::printf("%-34s %8.3f s %10.0f msg/s %8.1f MB/s written\n", "compaction", compact, area.Count() / compact,
              written / 1e6 / compact);

  start = Clock::now();
  std::filesystem::copy_file(bodyFile, work / "copy");
  const double copy = Since(start);
  std::printf("%-34s %8.3f s %21s %8.1f MB/s\n", "plain copy of the new body file", copy, "", written / 1e6 / copy);
  // Compaction brings its file to the disk before it takes its place; the
  // same copy made durable is the limit for that.
  start = Clock::now();
  std::filesystem::copy_file(bodyFile, work / "synced");
  const int fd = ::open((work / "synced").c_str(), O_RDONLY);
  if (fd < 0 || ::fsync(fd) != 0) std::perror("fsync");
  if (fd >= 0) ::close(fd);
  const double synced = Since(start);
  std::printf("%-34s %8.3f s %21s %8.1f MB/s\n", "the same copy, synced to disk", synced, "", written / 1e6 / synced);
  std::printf("compaction / plain copy: %.2fx, / synced copy: %.2fx\n", compact / copy, compact / synced);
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
  RunLayout(work / "arrival", count, "old half first (arrival order)", [](int i, int n) { return i < n / 2; });
  RunLayout(work / "scattered", count, "every second message old (scattered)", [](int i, int) { return i % 2 == 0; });
  std::filesystem::remove_all(work);
  return 0;
}

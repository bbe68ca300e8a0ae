// Maintenance benchmark: an area of N messages (default 100,000; bodies of
// about 1.5 KB), half of them arrived long ago. Maintenance removes that half
// by age (index records only, no body read), then compaction rewrites the
// body file. Two layouts: the old half first, as an area that grew in arrival
// order has it (the kept blocks are one run), and every second message old,
// the scattered worst case. The area's files are on the disk before the
// runs, as those of an area in use are.
//
// Prints messages per second for both steps and the bytes compaction wrote
// per second, beside what the same rewrite costs with the plainest tools: a
// copy of the old body file, a copy of the compacted one, that copy synced
// to disk, and that with removing a synced copy of the old body file, whose
// space compaction must also give back.
// Then the same area, copied before the runs, goes through the program as
// cron runs it: "harbinet maintain BENCH", then "harbinet maintain --optimise
// BENCH", which finds nothing more to remove and compacts.
// Usage: maintenance_bench [MESSAGES] [DIRECTORY]
// (it runs itself again as "maintenance_bench --programs WORK" for the
// program's runs)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "ProgramRun.h"
#include "core/WinRegistry.h"
#include "msgbase/maintain/AreaMaintenance.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"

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
// Copies `from` to `to` and brings the copy to the disk.
void SyncedCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::copy_file(from, to);
  const int fd = ::open(to.c_str(), O_RDONLY);
  if (fd < 0 || ::fsync(fd) != 0) std::perror("fsync");
  if (fd >= 0) ::close(fd);
}

// A profile in `home` whose one echomail area BENCH keeps 90 days of mail,
// filled with `count` messages of which `old` says which arrived 200 days ago.
TArea& WriteProfile(TAreaList& list, const std::filesystem::path& home, int count, bool (*old)(int i, int count)) {
  std::filesystem::create_directories(home / "Msgbase");
  list.SetDirectory(home / "Msgbase");
  TArea& area = *list.AddAreaSilently("BENCH", "BENCH", AreaType::Echomail, -1);
  TAreaSettings settings = area.Settings();
  settings.ApplyAge = true;
  settings.MaxAge = 90;
  settings.ApplyNumber = false;
  area.SetSettings(settings);
  TWinRegistry store;
  list.Save(store);
  store.Save(home / "harbinet.reg");

  std::mt19937 rng(42);
  for (int i = 0; i < count; ++i) area.AddMessage(std::make_unique<TMail>(Message(i, rng), TMailHeader{}));
  area.Flush(false);
  const uint32_t arrived = static_cast<uint32_t>(std::time(nullptr)) - 200u * 86400u;
  TOpenArea open(area);
  for (int i = 0; i < area.Count(); ++i) {
    if (!old(i, count)) continue;
    TMailHeader h = area.GetEntry(i);
    h.DateArrived = arrived;
    area.SetEntry(i, h);
  }
  return area;
}

// One area built, maintained and compacted, its figures printed beside the
// plain tools' and the program's.
void RunLayout(const std::filesystem::path& work, int count, const char* layout, bool (*old)(int i, int count)) {
  std::printf("-- %s\n", layout);
  const std::filesystem::path home = work / "profile", copied = work / "copied";
  std::filesystem::create_directories(home);
  TAreaList list;
  TArea& area = WriteProfile(list, home, count, old);
  const auto bodyFile = area.FilePath(".PackedBody");
  std::printf("%d messages, body file %.1f MB\n", count, static_cast<double>(std::filesystem::file_size(bodyFile)) / 1e6);
  std::filesystem::copy(home, copied, std::filesystem::copy_options::recursive);
  SyncedCopy(bodyFile, work / "old-body");
  ::sync();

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

  // The plainest tools doing the same job: copying the file that was
  // compacted, and copying what compaction kept, plainly and synced to disk.
  // Compaction brings its file to the disk before it takes its place, and
  // the old file's space comes back: a synced copy and removing the old file
  // is the least a rewrite that survives a crash and frees space can cost.
  const auto peer = [compact](const char* what, double seconds) {
    std::printf("%-34s %8.3f s   compaction / this: %.2fx\n", what, seconds, compact / seconds);
  };
  start = Clock::now();
  std::filesystem::copy_file(work / "old-body", work / "old-copy");
  peer("plain copy of the old body file", Since(start));
  start = Clock::now();
  std::filesystem::copy_file(bodyFile, work / "copy");
  peer("plain copy of the new body file", Since(start));
  start = Clock::now();
  SyncedCopy(bodyFile, work / "synced");
  const double synced = Since(start);
  peer("the same copy, synced to disk", synced);
  start = Clock::now();
  std::filesystem::remove(work / "old-body");
  peer("and removing the old body file", synced + Since(start));
}

// Runs the program over the copied area of each layout, from a fresh process
// whose own memory does not count as the program's peak, then removes `work`.
int RunPrograms(const std::filesystem::path& work) {
  int status = 0;
  for (const char* layout : {"arrival", "scattered"}) {
    const std::string profile = (work / layout / "copied").string();
    // The copy's files are new to the program: a first run settles the
    // configuration and the area's counters, as a profile in use has them.
    RunMeasured({HARBINET_BINARY, "--home", profile, "--quiet", "area", "list"});
    const TProgramRun maintain = RunMeasured({HARBINET_BINARY, "--home", profile, "--quiet", "maintain", "BENCH"});
    const TProgramRun optimise =
        RunMeasured({HARBINET_BINARY, "--home", profile, "--quiet", "maintain", "--optimise", "BENCH"});
    std::printf("-- the program, %s layout\n", layout);
    if (!maintain.Ran || !optimise.Ran) {
      std::printf("harbinet maintain FAILED\n");
      status = 1;
      continue;
    }
    std::printf("%-34s %8.3f s %8.1f MB peak\n", "harbinet maintain BENCH", maintain.Seconds,
                static_cast<double>(maintain.PeakKb) / 1024.0);
    std::printf("%-34s %8.3f s %8.1f MB peak\n", "harbinet maintain --optimise BENCH", optimise.Seconds,
                static_cast<double>(optimise.PeakKb) / 1024.0);
  }
  std::filesystem::remove_all(work);
  return status;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--programs") return RunPrograms(argv[2]);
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
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::fflush(stdout);
  ::execl(self.c_str(), self.c_str(), "--programs", work.c_str(), static_cast<char*>(nullptr));
  std::perror("exec");
  return 1;
}

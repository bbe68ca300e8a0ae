// Packet names: eight hexadecimal digits from a counter that starts at the
// clock and goes up by one for every name; with a serial file no name is
// handed out twice, across counters in one process, across processes at
// once and across runs, whatever the clock says.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FileText.h"
#include "TempDir.h"
#include "core/AtomicFile.h"
#include "core/Log.h"
#include "outbound/PacketName.h"

namespace fs = std::filesystem;

namespace {

std::tm At(int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

unsigned long Value(const std::string& name) { return std::stoul(name, nullptr, 16); }

std::vector<std::string> Take(TPacketNameCounter& counter, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(counter.Next());
  return names;
}

TEST(PacketName, CounterStartsAtTheClockAndCountsUpWithOrWithoutASerialFile) {
  const std::tm start = At(2, 3, 4, 5, 6);
  EXPECT_EQ(PacketNameCounterStart(start), ((((2u * 32 + 3) * 24 + 4) * 60 + 5) * 60 + 6) * 10);
  const std::string first = NewPacketName();
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(Value(NewPacketName()), Value(first) + 1);

  // A fresh serial file changes nothing of that for a lone process, across
  // the reserved blocks and after the file is let go.
  TTempDir dir;
  TPacketNameCounter counter([&] { return start; });
  counter.KeepIn(dir.Path() / "outbound" / PacketSerialFileName);
  const std::vector<std::string> names = Take(counter, 40);
  EXPECT_EQ(Value(names.front()), PacketNameCounterStart(start));
  for (size_t i = 1; i < names.size(); ++i) EXPECT_EQ(Value(names[i]), Value(names[i - 1]) + 1) << i;
  counter.KeepIn({});
  EXPECT_EQ(Value(counter.Next()), Value(names.back()) + 1);
}

// A run that ended (or was killed: nothing is written at the end) leaves
// its names behind; the next run never repeats one, with the clock set back
// or gone forward.
TEST(PacketName, NextRunNeverRepeatsANameWhateverTheClock) {
  struct TCase {
    const char* What;
    std::tm NextClock;
    bool StartsAtClock;
  };
  const TCase cases[] = {
      {"same second", At(12, 31, 23, 59, 50), false},
      {"clock set back", At(1, 1, 0, 0, 0), false},
      {"clock set forward", At(12, 31, 23, 59, 59), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTempDir dir;
    const fs::path file = dir.Path() / PacketSerialFileName;
    std::set<std::string> earlier;
    {
      TPacketNameCounter run([] { return At(12, 31, 23, 59, 50); });
      run.KeepIn(file);
      for (const std::string& name : Take(run, 3)) earlier.insert(name);
    }
    TPacketNameCounter next([&] { return c.NextClock; });
    next.KeepIn(file);
    const std::string first = next.Next();
    EXPECT_GT(Value(first), Value(*earlier.rbegin()));
    EXPECT_EQ(Value(first) == PacketNameCounterStart(c.NextClock), c.StartsAtClock) << first;
  }
}

// Two counters on one serial file (two processes, one after the other in
// turns) never share a name, though both start at the same clock.
TEST(PacketName, CountersTakingTurnsOnOneSerialNeverShareAName) {
  TTempDir dir;
  const fs::path file = dir.Path() / PacketSerialFileName;
  auto clock = [] { return At(5, 6, 7, 8, 9); };
  TPacketNameCounter a(clock), b(clock);
  a.KeepIn(file);
  b.KeepIn(file);
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(names.insert(a.Next()).second) << i;
    EXPECT_TRUE(names.insert(b.Next()).second) << i;
  }
}

// Processes taking names at the same moment never share one.
TEST(PacketName, ProcessesAtOnceNeverShareAName) {
  TTempDir dir;
  const fs::path file = dir.Path() / PacketSerialFileName;
  constexpr int Processes = 4;
  constexpr int Each = 60;
  std::vector<pid_t> children;
  for (int p = 0; p < Processes; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int status = 0;
      try {
        TPacketNameCounter counter([] { return At(5, 6, 7, 8, 9); });
        counter.KeepIn(file);
        std::ofstream out(dir.Path() / ("names" + std::to_string(p)));
        for (int i = 0; i < Each; ++i) out << counter.Next() << '\n';
        status = out.flush() ? 0 : 1;
      } catch (...) {
        status = 2;
      }
      ::_exit(status);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (const pid_t pid : children) {
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) ::kill(pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::set<std::string> names;
  for (int p = 0; p < Processes; ++p) {
    std::ifstream in(dir.Path() / ("names" + std::to_string(p)));
    for (std::string name; std::getline(in, name);) EXPECT_TRUE(names.insert(name).second) << name;
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(Processes * Each));
}

TEST(PacketName, DamagedSerialIsSaidAndNamesGoOnFromTheClockAndTheCounter) {
  TTempDir dir;
  const fs::path file = dir.Path() / PacketSerialFileName;
  WriteFileText(file, "12x\n");
  std::string logged;
  const TLogSink previous = SetLogSink([&](TLogLevel, const std::string& line) { logged += line; });
  const std::tm now = At(3, 4, 5, 6, 7);
  TPacketNameCounter counter([&] { return now; });
  counter.KeepIn(file);
  const std::string first = counter.Next();
  SetLogSink(previous);
  EXPECT_EQ(Value(first), PacketNameCounterStart(now));
  EXPECT_NE(logged.find(file.string()), std::string::npos) << logged;
  // The file is whole again: the next run goes on past this one's names.
  TPacketNameCounter next([&] { return now; });
  next.KeepIn(file);
  EXPECT_GT(Value(next.Next()), Value(first));
}

TEST(PacketName, SerialThatCannotBeWrittenGivesNoName) {
  TTempDir dir;
  WriteFileText(dir.Path() / "plain", "a file, not a directory");
  TPacketNameCounter counter([] { return At(3, 4, 5, 6, 7); });
  counter.KeepIn(dir.Path() / "plain" / PacketSerialFileName);
  EXPECT_THROW(counter.Next(), EIoError);
  EXPECT_THROW(counter.Next(), EIoError);
}

}  // namespace

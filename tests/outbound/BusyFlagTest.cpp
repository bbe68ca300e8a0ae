// The busy flag: exclusive, names its holder, removed by its holder only
// while it is still its own, and taken over once stale (holder gone from
// this host, or older than the age limit) by exactly one of several takers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "FileText.h"
#include "TempDir.h"
#include "core/Log.h"
#include "outbound/BusyFlag.h"
#include "outbound/FlagHoldingChild.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ThisHost() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// The id of a process that has ended.
pid_t EndedProcessId() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

class BusyFlagTest : public testing::Test {
protected:
  void SetUp() override {
    previousSink_ = SetLogSink([this](TLogLevel, const std::string& line) {
      std::lock_guard lock(logMutex_);
      logged_ += line + "\n";
    });
  }
  void TearDown() override {
    SetLogSink(previousSink_);
    TBusyFlag::SetAgeLimit(TBusyFlag::DefaultAgeLimit);
  }
  void Age(const fs::path& file, std::chrono::hours by) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - by);
  }
  std::string Logged() {
    std::lock_guard lock(logMutex_);
    return logged_;
  }

  TTempDir dir_;
  const fs::path flag_ = dir_.Path() / "139c0412.bsy";
  TLogSink previousSink_;
  std::mutex logMutex_;
  std::string logged_;
};

TEST_F(BusyFlagTest, NamesItsHolderAndGoesWithIt) {
  {
    std::optional<TBusyFlag> held = TBusyFlag::Acquire(flag_, 0ms);
    ASSERT_TRUE(held);
    EXPECT_TRUE(ReadFileText(flag_).starts_with(std::to_string(::getpid()) + "\n" + ThisHost() + "\n"))
        << ReadFileText(flag_);
    EXPECT_FALSE(TBusyFlag::Acquire(flag_, 300ms)) << "this process still holds it";
  }
  EXPECT_FALSE(fs::exists(flag_));
}

TEST_F(BusyFlagTest, AFlagOfAProcessKilledWithoutWarningIsTakenOver) {
  {
    TFlagHoldingChild child(flag_);
    ASSERT_TRUE(child.Holds());
    EXPECT_FALSE(TBusyFlag::Acquire(flag_, 0ms)) << "its holder runs";
    child.End(SIGKILL);
  }
  ASSERT_TRUE(fs::exists(flag_)) << "a kill -9 leaves the flag behind";
  std::optional<TBusyFlag> held = TBusyFlag::Acquire(flag_, 0ms);
  ASSERT_TRUE(held);
  EXPECT_EQ(ReadFileText(flag_).substr(0, ReadFileText(flag_).find('\n')), std::to_string(::getpid()));
  EXPECT_NE(Logged().find("taken over"), std::string::npos) << Logged();
}

TEST_F(BusyFlagTest, StaleByTheProcessItNamesOrByAge) {
  const std::string ended = std::to_string(EndedProcessId()), live = std::to_string(::getppid());
  struct Case {
    const char* what;
    std::string content;
    std::chrono::hours age;
    std::chrono::hours limit;
    bool taken;
  } cases[] = {
      {"ended process on this host", ended + "\n" + ThisHost() + "\n", 0h, 12h, true},
      {"ended process, only its id (as binkd writes it)", ended + "\r\n", 0h, 12h, true},
      {"ended process on another host", ended + "\nelsewhere.example\n", 0h, 12h, false},
      {"live process", live + "\n" + ThisHost() + "\n", 0h, 12h, false},
      {"unreadable holder", "another mailer", 0h, 12h, false},
      {"unreadable holder, older than the limit", "another mailer", 13h, 12h, true},
      {"live process, older than the limit", live + "\n", 13h, 12h, true},
      {"live process, very old, no limit", live + "\n", 24h * 100, 0h, false},
      {"empty flag, very old, no limit", "", 24h * 100, 0h, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBusyFlag::SetAgeLimit(c.limit);
    WriteFileText(flag_, c.content);
    Age(flag_, c.age);
    std::optional<TBusyFlag> held = TBusyFlag::Acquire(flag_, 0ms);
    EXPECT_EQ(held.has_value(), c.taken);
    if (!c.taken) {
      EXPECT_EQ(ReadFileText(flag_), c.content) << "a flag that is not stale stays as it was";
    }
    held.reset();
    fs::remove(flag_);
  }
}

TEST_F(BusyFlagTest, OfSeveralTakersOfAStaleFlagExactlyOneHoldsIt) {
  for (int round = 0; round < 20; ++round) {
    WriteFileText(flag_, std::to_string(EndedProcessId()) + "\n");
    std::mutex mutex;
    std::vector<TBusyFlag> holders;
    std::atomic<bool> go = false;
    {
      std::vector<std::jthread> takers;
      for (int i = 0; i < 4; ++i)
        takers.emplace_back([&] {
          while (!go) std::this_thread::yield();
          std::optional<TBusyFlag> held = TBusyFlag::Acquire(flag_, 0ms);
          std::lock_guard lock(mutex);
          if (held) holders.push_back(std::move(*held));
        });
      go = true;
    }
    ASSERT_EQ(holders.size(), 1u) << "round " << round;
    holders.clear();
    ASSERT_FALSE(fs::exists(flag_));
  }
}

TEST_F(BusyFlagTest, AHolderWhoseFlagWasTakenOverLeavesTheNewOne) {
  std::optional<TBusyFlag> first = TBusyFlag::Acquire(flag_, 0ms);
  ASSERT_TRUE(first);
  TBusyFlag::SetAgeLimit(1h);
  Age(flag_, 2h);
  std::optional<TBusyFlag> second = TBusyFlag::Acquire(flag_, 0ms);
  ASSERT_TRUE(second) << "too old, though its holder runs";
  first.reset();
  EXPECT_TRUE(fs::exists(flag_)) << "the first holder removes only its own flag";
  second.reset();
  EXPECT_FALSE(fs::exists(flag_));
}

TEST_F(BusyFlagTest, RemoveAllHeldClearsEveryFlagOfThisProcess) {
  const fs::path other = dir_.Path() / "139c0bb8.bsy";
  std::optional<TBusyFlag> a = TBusyFlag::Acquire(flag_, 0ms), b = TBusyFlag::Acquire(other, 0ms);
  ASSERT_TRUE(a && b);
  TBusyFlag::RemoveAllHeld();
  EXPECT_FALSE(fs::exists(flag_));
  EXPECT_FALSE(fs::exists(other));
}

}  // namespace

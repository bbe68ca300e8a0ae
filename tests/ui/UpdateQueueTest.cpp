#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ui/common/UpdateQueue.h"

namespace {

using TKind = TQLConcurrentUpdater::TKind;

// Within one interval a caption shows only its last text, memo lines all
// appear in order, and replacing keeps the place of the waiting job.
TEST(ConcurrentUpdater, StatesAreReplacedLinesAreKeptInOrder) {
  TQLConcurrentUpdater updater;
  std::vector<std::string> shown;
  int label = 0, otherLabel = 0, memo = 0;
  auto show = [&](std::string text) { return [&shown, text] { shown.push_back(text); }; };
  updater.Queue(TKind::Label, &label, true, show("label 1"));
  updater.Queue(TKind::MemoLine, &memo, false, show("line 1"));
  updater.Queue(TKind::Label, &otherLabel, true, show("other"));
  updater.Queue(TKind::Label, &label, true, show("label 2"));
  updater.Queue(TKind::MemoLine, &memo, false, show("line 2"));
  updater.Queue(TKind::Visibility, &label, true, show("visible"));
  updater.Queue(TKind::Label, &label, true, show("label 3"));
  updater.Queue(TKind::MemoLine, &memo, false, show("line 3"));
  updater.RunQueued();
  EXPECT_EQ(shown, (std::vector<std::string>{"label 3", "line 1", "other", "line 2", "visible", "line 3"}));
  shown.clear();
  updater.RunQueued();
  EXPECT_TRUE(shown.empty());
}

// Jobs run without the updater's lock: a job may queue another (it runs
// in the next round), and a thread queueing while a job runs is not held
// up by it.
TEST(ConcurrentUpdater, JobsRunWithoutTheLock) {
  TQLConcurrentUpdater updater;
  std::vector<std::string> shown;
  updater.Queue(TKind::Call, nullptr, false, [&] {
    std::jthread other([&] { updater.Queue(TKind::Call, nullptr, false, [&] { shown.push_back("from a thread"); }); });
    other.join();
    updater.Queue(TKind::Call, nullptr, false, [&] { shown.push_back("queued by a job"); });
    shown.push_back("first");
  });
  updater.RunQueued();
  EXPECT_EQ(shown, std::vector<std::string>{"first"});
  updater.RunQueued();
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "from a thread", "queued by a job"}));
}

TEST(ConcurrentUpdater, StoppedUpdaterDropsAndRefusesJobs) {
  TQLConcurrentUpdater updater;
  EXPECT_EQ(updater.Interval(), 500);
  updater.SetInterval(100);
  EXPECT_EQ(updater.Interval(), 100);
  int runs = 0;
  updater.Queue(TKind::Call, nullptr, false, [&] { ++runs; });
  updater.Stop();
  updater.Queue(TKind::Call, nullptr, false, [&] { ++runs; });
  updater.RunQueued();
  EXPECT_EQ(runs, 0);
}

// Many threads queue while the user-interface thread runs rounds: every
// line arrives once, each thread's in its order.
TEST(ConcurrentUpdater, ConcurrentQueueingKeepsEveryLine) {
  TQLConcurrentUpdater updater;
  std::vector<std::vector<int>> seen(4);
  int memo = 0;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 500; ++i) updater.Queue(TKind::MemoLine, &memo, false, [&, t, i] { seen[t].push_back(i); });
      });
    }
    for (int round = 0; round < 50; ++round) updater.RunQueued();
  }
  updater.RunQueued();
  for (const auto& lines : seen) {
    ASSERT_EQ(lines.size(), 500u);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(lines[i], i);
  }
}

}  // namespace

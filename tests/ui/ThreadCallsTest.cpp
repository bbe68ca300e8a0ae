// Calls from a worker onto the user-interface thread: in order, on that
// thread, and a waiting call returns only after it ran, with what it did
// visible to the worker (ThreadSanitizer checks the hand-over in both
// directions when this runs in its build).
#include <gtest/gtest.h>

#include <QTest>
#include <QThread>

#include <future>
#include <vector>

#include "QtApp.h"
#include "ui/common/ThreadCalls.h"

namespace {

TEST(ThreadCalls, WorkerCallsRunOnTheOwnerThreadInOrderAndRunWaitsForItsCall) {
  TestApp();
  TThreadCalls calls;
  std::vector<int> ran;  // only the owner thread writes it
  bool onOwnerThread = true;
  auto worker = std::async(std::launch::async, [&] {
    for (int i = 0; i < 50; ++i)
      calls.Post([&, i] {
        onOwnerThread = onOwnerThread && QThread::currentThread() == calls.thread();
        ran.push_back(i);
      });
    calls.Run([&] { ran.push_back(50); });
    return ran;  // read on the worker after Run returned
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  std::vector<int> expected;
  for (int i = 0; i <= 50; ++i) expected.push_back(i);
  EXPECT_EQ(worker.get(), expected);
  EXPECT_TRUE(onOwnerThread);

  // On the owner thread Run calls at once.
  calls.Run([&] { ran.push_back(51); });
  EXPECT_EQ(ran.back(), 51);
}

TEST(ThreadCalls, RunWaitsForItsCallEvenWhileAnEarlierCallServesEvents) {
  TestApp();
  TThreadCalls calls;
  bool finished = false;
  auto worker = std::async(std::launch::async, [&] {
    calls.Post([] {});
    // The call serves events itself, as a message box does: its own
    // notification is handled inside it, before it has finished.
    calls.Run([&] {
      QTest::qWait(200);
      finished = true;
    });
    return finished;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(worker.get());
}

}  // namespace

// The desktop notifier: boxes on the user-interface thread for callers on any
// thread, a worker waiting for the answer, and no deadlock once the
// user-interface thread has stopped serving boxes.
#include "ui/main/DesktopNotifier.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "QtApp.h"
#include "msgbase/AreaTestSupport.h"

namespace {

// Plays the user: from inside the box's own event loop, answers every box
// that comes up with `button`, noting what it showed and whether the caller
// was still waiting then.
class TUser {
public:
  struct TBox {
    QString Text;
    QMessageBox::Icon Icon;
    bool CallerWaiting;
  };

  TUser(QMessageBox::StandardButton button, std::function<bool()> callerWaiting) {
    timer_.callOnTimeout([this, button, callerWaiting] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      Boxes.push_back({box->text(), box->icon(), callerWaiting()});
      box->button(button)->click();
    });
    timer_.start(10);
  }

  std::vector<TBox> Boxes;

private:
  QTimer timer_;
};

template <class T>
bool Waiting(const std::future<T>& f) {
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
}

// Serves the user-interface thread until the worker is done; a worker that
// is still waiting after that is let go by closing the notifier.
template <class T>
bool Served(std::future<T>& f, TDesktopNotifier& notifier) {
  bool done = QTest::qWaitFor([&f] { return !Waiting(f); }, 20000);
  if (!done) notifier.Close();
  return done;
}

TEST(DesktopNotifier, AWorkerWaitsForTheBoxAndGetsTheAnswer) {
  TestApp();
  TDesktopNotifier notifier;
  for (auto button : {QMessageBox::Yes, QMessageBox::No}) {
    std::future<bool> answer = std::async(std::launch::async, [&notifier] { return notifier.AskYesNo(u"Wiederholen?"); });
    TUser user(button, [&answer] { return Waiting(answer); });
    ASSERT_TRUE(Served(answer, notifier));
    EXPECT_EQ(answer.get(), button == QMessageBox::Yes);
    ASSERT_EQ(user.Boxes.size(), 1u);
    EXPECT_EQ(user.Boxes[0].Text, QStringLiteral("Wiederholen?"));
    EXPECT_EQ(user.Boxes[0].Icon, QMessageBox::Question);
    EXPECT_TRUE(user.Boxes[0].CallerWaiting);
  }

  // Notes wait until they are read, too.
  std::future<void> shown = std::async(std::launch::async, [&notifier] { notifier.ShowError(u"Platte voll"); });
  TUser user(QMessageBox::Ok, [&shown] { return Waiting(shown); });
  ASSERT_TRUE(Served(shown, notifier));
  ASSERT_EQ(user.Boxes.size(), 1u);
  EXPECT_EQ(user.Boxes[0].Text, QStringLiteral("Platte voll"));
  EXPECT_EQ(user.Boxes[0].Icon, QMessageBox::Critical);
  EXPECT_TRUE(user.Boxes[0].CallerWaiting);
}

TEST(DesktopNotifier, OnTheUserInterfaceThreadTheBoxIsShownAtOnce) {
  TestApp();
  TDesktopNotifier notifier;
  TUser user(QMessageBox::Yes, [] { return true; });
  EXPECT_TRUE(notifier.AskYesNo(u"Soll die Area hinzugefügt werden?"));
  ASSERT_EQ(user.Boxes.size(), 1u);
  EXPECT_EQ(user.Boxes[0].Text, QStringLiteral("Soll die Area hinzugefügt werden?"));
}

TEST(DesktopNotifier, OnceClosedNobodyWaitsAndQuestionsAreAnsweredNo) {
  TestApp();
  TLogCapture log;
  TDesktopNotifier notifier;
  // The user-interface thread stops serving events, as at shutdown, while a
  // worker waits for its box; closing lets the worker go, and the thread can
  // wait for it.
  std::promise<void> asking;
  std::future<bool> waiting = std::async(std::launch::async, [&] {
    asking.set_value();
    return notifier.AskYesNo(u"Wiederholen?");
  });
  asking.get_future().wait();
  // Time for the worker to post its box and wait; it must come back with
  // "no" whether or not it got that far.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  notifier.Close();
  EXPECT_FALSE(waiting.get());
  // Later questions from any thread are answered at once, and no box comes
  // up for the abandoned one.
  TUser user(QMessageBox::Yes, [] { return false; });
  std::future<bool> later = std::async(std::launch::async, [&] { return notifier.AskYesNo(u"Noch einmal?"); });
  ASSERT_TRUE(Served(later, notifier));
  EXPECT_FALSE(later.get());
  EXPECT_FALSE(notifier.AskYesNo(u"Und hier?"));
  notifier.ShowError(u"Platte voll");
  QCoreApplication::processEvents();
  EXPECT_TRUE(user.Boxes.empty());

  for (const char* expected : {"Noch einmal? (answered: no)", "Und hier? (answered: no)", "Platte voll"})
    EXPECT_TRUE(log.Has(expected)) << expected;
}

TEST(DesktopNotifier, TheEndOfTheEventLoopClosesIt) {
  TestApp();
  TDesktopNotifier notifier;
  QTimer::singleShot(0, &QCoreApplication::quit);
  QApplication::exec();
  TUser user(QMessageBox::Yes, [] { return false; });
  std::future<bool> worker = std::async(std::launch::async, [&] { return notifier.AskYesNo(u"Wiederholen?"); });
  ASSERT_TRUE(Served(worker, notifier));
  EXPECT_FALSE(worker.get());
  EXPECT_FALSE(notifier.AskYesNo(u"Wiederholen?"));
  EXPECT_TRUE(user.Boxes.empty());
}

}  // namespace

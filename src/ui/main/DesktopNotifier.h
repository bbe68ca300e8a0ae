#pragma once
// The engine's notes and questions as message boxes, from any thread: the
// notifier the desktop program installs as UserNotifier().
//
// Guarantees:
// - On the user-interface thread the box is shown at once, before the event
//   loop runs too (questions while the configuration loads).
// - From a worker the box is shown on the user-interface thread and the
//   worker waits until it is dismissed; a question returns the user's answer.
// - It never deadlocks at shutdown. Once closed (Close, or the end of the
//   application's event loop, after which the user-interface thread may
//   wait for workers) no box is shown any more: texts go to the log, every
//   question is answered "no", and so are the questions of workers that are
//   still waiting for their box. "No" is the safe answer to every engine
//   question: it leaves files and mail where they are.
#include <condition_variable>
#include <mutex>
#include <string>

#include "core/UserNotifier.h"
#include "ui/common/ThreadCalls.h"

class TDesktopNotifier : public TUserNotifier {
public:
  // On the user-interface thread, once the QApplication exists.
  TDesktopNotifier();
  ~TDesktopNotifier() override;

  void ShowError(const std::u16string& text) override;
  void ShowInfo(const std::u16string& text) override;
  bool AskYesNo(const std::u16string& text) override;

  // From any thread; lasts for the rest of the notifier's life.
  void Close();

private:
  using TCall = bool (*)(TUserNotifier& to, const std::u16string& text);
  bool Notify(TCall call, const std::u16string& text);
  bool Closed();

  TThreadCalls userInterface_;  // lives on the user-interface thread
  std::mutex mutex_;
  std::condition_variable answered_;
  bool closed_ = false;
};

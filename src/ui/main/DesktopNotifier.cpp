#include "ui/main/DesktopNotifier.h"

#include <QApplication>
#include <QThread>
#include <memory>

#include "ui/common/BoxNotifier.h"

namespace {
// What the log and "no" give once no box may be shown.
TUserNotifier fallback;

// A note shown through `to`; notes have no answer.
template <void (TUserNotifier::*Show)(const std::u16string&)>
bool Note(TUserNotifier& to, const std::u16string& text) {
  (to.*Show)(text);
  return false;
}

struct TReply {
  bool Done = false;
  bool Answer = false;
};
}  // namespace

TDesktopNotifier::TDesktopNotifier() {
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &userInterface_, [this] { Close(); });
}

TDesktopNotifier::~TDesktopNotifier() { Close(); }

void TDesktopNotifier::ShowError(const std::u16string& text) { Notify(Note<&TUserNotifier::ShowError>, text); }

void TDesktopNotifier::ShowInfo(const std::u16string& text) { Notify(Note<&TUserNotifier::ShowInfo>, text); }

bool TDesktopNotifier::AskYesNo(const std::u16string& text) {
  return Notify([](TUserNotifier& to, const std::u16string& t) { return to.AskYesNo(t); }, text);
}

void TDesktopNotifier::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  answered_.notify_all();
}

bool TDesktopNotifier::Closed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool TDesktopNotifier::Notify(TCall call, const std::u16string& text) {
  if (Closed()) return call(fallback, text);
  if (QThread::currentThread() == userInterface_.thread()) {
    TBoxNotifier boxes(QApplication::activeWindow());
    return call(boxes, text);
  }
  // A queued call and a wait that Close ends, not a blocking-queued call: the
  // user-interface thread may stop serving events for good while this
  // worker waits.
  auto reply = std::make_shared<TReply>();
  userInterface_.Post([this, call, text, reply] {
    if (Closed()) return;
    TBoxNotifier boxes(QApplication::activeWindow());
    bool answer = call(boxes, text);
    std::lock_guard lock(mutex_);
    reply->Done = true;
    reply->Answer = answer;
    answered_.notify_all();
  });
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return reply->Done || closed_; });
  if (reply->Done) return reply->Answer;
  lock.unlock();
  return call(fallback, text);
}

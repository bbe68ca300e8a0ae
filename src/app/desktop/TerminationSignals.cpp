/*
 * Routes the handled signals through a socket pair. The handler only writes one byte, and a
 * notifier on the reading end calls the callback later from the event loop.
 */
#include "app/desktop/TerminationSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

// Only write is called here, which POSIX allows inside a signal handler.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}
}  // namespace

TTerminationSignals::TTerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  // Without the socket pair, no handler is installed and signals keep their previous handling.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char byte;
    [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &byte, 1);
    onSignal_();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(Handled); ++i) ::sigaction(Handled[i], &action, &previous_[i]);
}

// The old handlers come back before the pipe closes, so no late signal writes to a closed
// descriptor.
TTerminationSignals::~TTerminationSignals() {
  for (size_t i = 0; i < std::size(Handled); ++i) ::sigaction(Handled[i], &previous_[i], nullptr);
  delete notifier_;
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

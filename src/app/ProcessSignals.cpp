#include "app/ProcessSignals.h"

#include <csignal>

#include "outbound/BusyFlag.h"

namespace {
// Runs with the default action already back (SA_RESETHAND).
void RemoveFlagsAndEnd(int signal) {
  TBusyFlag::RemoveAllHeld();
  ::raise(signal);
}
}  // namespace

void PrepareProcessSignals() {
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = RemoveFlagsAndEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current {};
    // A signal the starting shell ignores (nohup) stays ignored.
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) ::sigaction(s, &action, nullptr);
  }
}

#include "comm/SslLibrary.h"

#include <csignal>

namespace {
// OpenSSL writes to its socket with write(), so a peer that has gone away
// would end the whole process with SIGPIPE. Ignored, the write fails with
// EPIPE and only that session ends. A handler someone installed stays;
// programs started later get the default back (core/ExternalProgram).
bool IgnoreBrokenPipes() {
  struct sigaction current {};
  if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
  return true;
}
}  // namespace

const TSslLibrary& SslLib() {
  static const bool pipesIgnored = IgnoreBrokenPipes();
  static const TSslLibrary library;
  (void)pipesIgnored;
  return library;
}

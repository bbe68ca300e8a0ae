/*
 * Wraps a non-blocking eventfd: Signal adds one to its counter, which makes it readable, and Reset
 * reads the counter back to zero.
 */
#include "comm/WakeFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "comm/QLTypes.h"

TWakeFd::TWakeFd() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_ < 0) throw EQLException("No event descriptor for a device thread");
}

TWakeFd::~TWakeFd() { ::close(fd_); }

void TWakeFd::Signal() {
  uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(fd_, &one, sizeof one);
}

void TWakeFd::Reset() {
  uint64_t count = 0;
  [[maybe_unused]] auto read = ::read(fd_, &count, sizeof count);
}

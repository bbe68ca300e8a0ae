#include "tosser/InboundLock.h"

std::mutex& InboundMutex() {
  static std::mutex mutex;
  return mutex;
}

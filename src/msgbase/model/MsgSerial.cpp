#include "msgbase/model/MsgSerial.h"

#include <atomic>

namespace {
std::atomic<uint32_t> serialCounter{0};
}

uint32_t SerialBase(int month, int day, int hour, int minute, int second) {
  int64_t v = ((((static_cast<int64_t>(month) * 32 + day) * 24 + hour) * 60 + minute) * 60 + second) * 128;
  return static_cast<uint32_t>(static_cast<uint64_t>(v));
}

void InitSerial(uint32_t start) { serialCounter.store(start); }

uint32_t NextSerial() { return serialCounter.fetch_add(1); }

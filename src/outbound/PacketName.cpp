#include "outbound/PacketName.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "core/AtomicFile.h"
#include "core/DateFormat.h"
#include "core/InstanceLock.h"
#include "core/Log.h"

namespace fs = std::filesystem;

namespace {
// Values reserved at a time: one synced write of the serial file serves
// this many names.
constexpr uint64_t ReservedBlock = 16;
// A stored high mark above this was not written by the counter.
constexpr uint64_t HighestMark = UINT64_MAX / 2;
// How long another process's hold on the serial is waited for; a holder
// keeps it only for one read and one synced write.
constexpr std::chrono::seconds LockWait{10};

// The stored high mark; 0 when there is none or it cannot be read.
uint64_t StoredHighMark(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return 0;
  uint64_t mark = 0;
  if (in >> mark && (in >> std::ws).eof() && mark <= HighestMark) return mark;
  LogWarning("The packet name serial " + file.string() + " cannot be read; names go on from the clock");
  return 0;
}
}  // namespace

uint32_t PacketNameCounterStart(const std::tm& t) {
  const uint32_t month = static_cast<uint32_t>(t.tm_mon + 1);
  return ((((month * 32 + static_cast<uint32_t>(t.tm_mday)) * 24 + static_cast<uint32_t>(t.tm_hour)) * 60 +
           static_cast<uint32_t>(t.tm_min)) *
              60 +
          static_cast<uint32_t>(t.tm_sec)) *
         10;
}

TPacketNameCounter::TPacketNameCounter(std::function<std::tm()> clock) : clock_(std::move(clock)) {}

void TPacketNameCounter::KeepIn(fs::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  limit_ = 0;
}

std::string TPacketNameCounter::Next() {
  std::lock_guard lock(mutex_);
  if (!file_.empty() && (!started_ || next_ >= limit_)) Reserve();
  if (!started_) {
    next_ = PacketNameCounterStart(clock_());
    started_ = true;
  }
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(static_cast<uint32_t>(next_++)));
  return text;
}

void TPacketNameCounter::Reserve() {
  const fs::path lockFile = file_.string() + ".lock";
  TInstanceLock hold;
  switch (hold.Acquire(lockFile, LockWait)) {
    case TInstanceLock::TResult::Acquired: break;
    case TInstanceLock::TResult::AlreadyRunning:
      throw EIoError("lock the packet name serial", lockFile, "another process keeps it locked");
    case TInstanceLock::TResult::Failed: throw EIoError("lock the packet name serial", lockFile, hold.ErrorText());
  }
  uint64_t first = std::max<uint64_t>(StoredHighMark(file_), PacketNameCounterStart(clock_()));
  if (started_) first = std::max(first, next_);
  WriteFileAtomically(file_, std::to_string(first + ReservedBlock) + "\n");
  next_ = first;
  limit_ = first + ReservedBlock;
  started_ = true;
}

TPacketNameCounter& PacketNameCounter() {
  static TPacketNameCounter counter(LocalNow);
  return counter;
}

std::string NewPacketName() { return PacketNameCounter().Next(); }

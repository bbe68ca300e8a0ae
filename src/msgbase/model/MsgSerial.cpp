#include "msgbase/model/MsgSerial.h"

#include <fstream>
#include <mutex>
#include <string>

#include "core/AtomicFile.h"

namespace {
std::mutex serialMutex;
uint32_t serialCounter = 0;
std::filesystem::path serialFile;  // empty: serials are not kept
}  // namespace

uint32_t TimeSerialStart(std::time_t now) { return static_cast<uint32_t>(static_cast<uint64_t>(now)); }

void InitSerial(uint32_t start) {
  std::lock_guard lock(serialMutex);
  serialCounter = start;
}

uint32_t NextSerial() {
  std::lock_guard lock(serialMutex);
  uint32_t serial = serialCounter;
  if (!serialFile.empty()) WriteFileAtomically(serialFile, std::to_string(serial) + "\n");
  ++serialCounter;
  return serial;
}

TSerialFile::TSerialFile(const std::filesystem::path& file) {
  uint64_t last = 0;
  bool known = static_cast<bool>(std::ifstream(file) >> last) && last <= UINT32_MAX;
  std::lock_guard lock(serialMutex);
  if (known && last + 1 > serialCounter) serialCounter = static_cast<uint32_t>(last + 1);
  serialFile = file;
}

TSerialFile::~TSerialFile() {
  std::lock_guard lock(serialMutex);
  serialFile.clear();
}

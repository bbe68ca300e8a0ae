#include "core/InboundNames.h"

#include <string>

#include "core/DataLock.h"
#include "core/TextHelpers.h"

bool IsReservedInboundName(std::string_view name) {
  const std::string lower = AsciiLower(std::string(name));
  if (lower == AsciiLower(DataLockFileName)) return true;
  for (std::string_view reserved : InboundDirNames)
    if (lower == AsciiLower(std::string(reserved))) return true;
  return false;
}

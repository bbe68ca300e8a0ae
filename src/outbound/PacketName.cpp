#include "outbound/PacketName.h"

#include <atomic>
#include <cstdio>

#include "core/DateFormat.h"

uint32_t PacketNameCounterStart(const std::tm& t) {
  const uint32_t month = static_cast<uint32_t>(t.tm_mon + 1);
  return ((((month * 32 + static_cast<uint32_t>(t.tm_mday)) * 24 + static_cast<uint32_t>(t.tm_hour)) * 60 +
           static_cast<uint32_t>(t.tm_min)) *
              60 +
          static_cast<uint32_t>(t.tm_sec)) *
         10;
}

std::string NewPacketName() {
  static std::atomic<uint32_t> counter{PacketNameCounterStart(LocalNow())};
  char text[9];
  std::snprintf(text, sizeof text, "%08X", counter.fetch_add(1));
  return text;
}

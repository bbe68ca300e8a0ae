/*
 * Sends each diagnostic line to the installed sink under one mutex, or to stderr as "harbinet:
 * level: text" when no sink is set.
 */
#include "core/Log.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex logMutex;
TLogSink logSink;

const char* LevelName(TLogLevel level) {
  switch (level) {
    case TLogLevel::Debug: return "debug";
    case TLogLevel::Info: return "info";
    case TLogLevel::Warning: return "warning";
    case TLogLevel::Error: return "error";
  }
  return "log";
}
}  // namespace

TLogSink SetLogSink(TLogSink sink) {
  std::lock_guard lock(logMutex);
  // The swap leaves the old sink in the parameter, which is returned; passing an empty sink sends
  // later lines to stderr again.
  std::swap(logSink, sink);
  return sink;
}

void LogLine(TLogLevel level, const std::string& text) {
  std::lock_guard lock(logMutex);
  if (logSink) {
    // The sink runs with the mutex held, so a sink must not call LogLine or SetLogSink itself.
    logSink(level, text);
    return;
  }
  std::fprintf(stderr, "harbinet: %s: %s\n", LevelName(level), text.c_str());
}

#pragma once
// Program-wide diagnostic log. Lines go to the installed sink (stderr until
// one is set). Thread-safe. Never pass a password to it.
#include <functional>
#include <string>

enum class TLogLevel { Debug, Info, Warning, Error };

using TLogSink = std::function<void(TLogLevel, const std::string&)>;

// Installs a sink and returns the previous one (an empty sink restores stderr).
TLogSink SetLogSink(TLogSink sink);
void LogLine(TLogLevel level, const std::string& text);
inline void LogWarning(const std::string& text) { LogLine(TLogLevel::Warning, text); }
inline void LogError(const std::string& text) { LogLine(TLogLevel::Error, text); }
inline void LogInfo(const std::string& text) { LogLine(TLogLevel::Info, text); }

/*
 * Every write takes the log's mutex and masks secrets before anything reaches the file, and
 * SetLogging reopens or closes the one FILE handle. The debug trace keeps only a path; it opens,
 * appends to and closes the file for each line.
 */
#include "comm/DeviceLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "comm/Secrets.h"

TQLDeviceLog::~TQLDeviceLog() { SetLogging(false); }

void TQLDeviceLog::SetLogFile(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
}

void TQLDeviceLog::SetLogging(bool on) {
  std::lock_guard lock(mutex_);
  // Any open file is closed first, so switching on again reopens the current SetLogFile path.
  if (out_) {
    std::fclose(out_);
    out_ = nullptr;
  }
  if (on && !file_.empty()) out_ = std::fopen(file_.c_str(), "a");
}

bool TQLDeviceLog::Logging() const {
  std::lock_guard lock(mutex_);
  return out_ != nullptr;
}

void TQLDeviceLog::Log(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (out_) WriteLine(MaskSecrets(text));
}

void TQLDeviceLog::Dump(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (!out_) return;
  std::fputs(DumpLines(MaskSecrets(bytes)).c_str(), out_);
  std::fflush(out_);
}

void TQLDeviceLog::WriteLine(std::string_view text) {
  // Milliseconds on the steady clock: an interval count, not the wall time.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  std::fprintf(out_, "%lld %.*s\n", static_cast<long long>(ms.count()), static_cast<int>(text.size()), text.data());
  std::fflush(out_);
}

std::string DumpLines(std::string_view bytes) {
  std::string out;
  size_t shown = std::min(bytes.size(), TQLDeviceLog::DumpLimit);
  for (size_t line = 0; line < shown; line += 16) {
    std::string_view part = bytes.substr(line, std::min<size_t>(16, shown - line));
    out += "DUMP ";
    char hex[4];
    for (unsigned char c : part) {
      std::snprintf(hex, sizeof hex, "%02X ", c);
      out += hex;
    }
    // Pads short lines so the text column lines up. Example: 5 bytes give 15 hex characters and 36
    // spaces; a full line gives 48 and 3.
    out.append(3 * (17 - part.size()), ' ');
    for (unsigned char c : part) out += (c < 32 || c > 127) ? '.' : static_cast<char>(c);
    out += '\n';
  }
  // Example: 300 bytes show 16 lines of 16 bytes, then end with "(44 more bytes)".
  if (bytes.size() > shown) out += "DUMP ... (" + std::to_string(bytes.size() - shown) + " more bytes)\n";
  return out;
}

namespace {

std::mutex traceMutex;
std::filesystem::path traceFile;
// On Linux, the main thread's id equals the process id, and DebugLog compares the gettid result
// against it.
const pid_t mainThread = ::getpid();

}  // namespace

void SetDebugLogFile(std::filesystem::path file) {
  std::lock_guard lock(traceMutex);
  traceFile = std::move(file);
}

void DebugLog(std::string_view text) {
  std::lock_guard lock(traceMutex);
  if (traceFile.empty()) return;
  std::FILE* out = std::fopen(traceFile.c_str(), "a");
  if (!out) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%d.%m.%y %H:%M.%S", &tm);
  auto tid = static_cast<pid_t>(::syscall(SYS_gettid));
  char thread[16];
  std::snprintf(thread, sizeof thread, "%08X", static_cast<unsigned>(tid));
  std::string masked = MaskSecrets(text);
  std::fprintf(out, "%s %s %s\n", stamp, tid == mainThread ? "MAINTHRD" : thread, masked.c_str());
  std::fclose(out);
}

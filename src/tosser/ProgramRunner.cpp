#include "tosser/ProgramRunner.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/ExternalProgram.h"
#include "core/TextHelpers.h"

namespace fs = std::filesystem;

namespace {

// How often the output of a running unpacker is measured.
constexpr std::chrono::milliseconds OutputCheckInterval(100);

// Bytes of the regular files below `dir`, never following a link; a file
// that goes away while it is counted counts nothing.
uint64_t BytesBelow(const fs::path& dir) {
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    if (it->symlink_status(sizeError).type() != fs::file_type::regular) continue;
    const uintmax_t size = it->file_size(sizeError);
    if (!sizeError) total += size;
  }
  return total;
}

std::string NotInstalledText(const std::string& program, const std::string& debianPackage) {
  if (debianPackage.empty()) return "Das Entpackprogramm \"" + program + "\" wurde nicht gefunden";
  return "Das Entpackprogramm \"" + program + "\" ist nicht installiert; bitte das Debian-Paket \"" +
         debianPackage + "\" installieren";
}
}  // namespace

int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
               const TUnpackControl& control, const std::string& debianPackage) {
  if (argv.empty() || argv[0].empty()) throw EUnpackError("no unpack program is given");
  TProgramOptions options;
  options.WorkDir = workDir;
  options.QuietOutput = true;
  options.Deadline = control.Deadline;
  options.GraceTime = std::chrono::milliseconds(0);
  // The program is stopped on a stop request and, through the watch, as soon
  // as its output exceeds the budget; the check after its end catches what
  // it wrote since the last look.
  std::stop_source stopProgram;
  std::stop_callback forwardStop(control.Stop, [&stopProgram] { stopProgram.request_stop(); });
  std::atomic<bool> tooBig = false;
  std::jthread watch([&](std::stop_token ended) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, ended, OutputCheckInterval, [&ended] { return ended.stop_requested(); }))
      if (BytesBelow(workDir) > control.OutputBudget) {
        tooBig = true;
        stopProgram.request_stop();
        return;
      }
  });
  const TProgramResult result = RunExternalProgram(argv, stopProgram.get_token(), options);
  watch.request_stop();
  watch.join();
  if (tooBig || BytesBelow(workDir) > control.OutputBudget)
    throw EUnpackTooBig(control.OutputBudget);
  switch (result.End) {
    case TProgramResult::TEnd::Exited:
      return result.Status;
    case TProgramResult::TEnd::Signalled:
      return 128 + result.Status;
    case TProgramResult::TEnd::Cancelled:
    case TProgramResult::TEnd::TimedOut:
      control.Check();
      throw EUnpackError(UnpackText("MSG_TimeLimit"));
    case TProgramResult::TEnd::NotStarted:
      break;
  }
  if (result.ErrorNumber == ENOENT && std::filesystem::is_directory(workDir))
    throw EUnpackError(NotInstalledText(argv[0], debianPackage));
  throw EUnpackError(UnpackText("MSG_NotStarted", {Utf8ToUtf16(argv[0]), Utf8ToUtf16(result.Error)}));
}

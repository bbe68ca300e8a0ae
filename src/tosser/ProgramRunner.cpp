#include "tosser/ProgramRunner.h"

#include <cerrno>

#include "core/ExternalProgram.h"

namespace {
std::string NotInstalledText(const std::string& program, const std::string& debianPackage) {
  if (debianPackage.empty()) return "Das Entpackprogramm \"" + program + "\" wurde nicht gefunden";
  return "Das Entpackprogramm \"" + program + "\" ist nicht installiert; bitte das Debian-Paket \"" +
         debianPackage + "\" installieren";
}
}  // namespace

int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
               const TUnpackControl& control, const std::string& debianPackage) {
  if (argv.empty() || argv[0].empty()) throw EUnpackError("Kein Entpackprogramm angegeben");
  TProgramOptions options;
  options.WorkDir = workDir;
  options.QuietOutput = true;
  options.Deadline = control.Deadline;
  options.GraceTime = std::chrono::milliseconds(0);
  const TProgramResult result = RunExternalProgram(argv, control.Stop, options);
  switch (result.End) {
    case TProgramResult::TEnd::Exited:
      return result.Status;
    case TProgramResult::TEnd::Signalled:
      return 128 + result.Status;
    case TProgramResult::TEnd::Cancelled:
    case TProgramResult::TEnd::TimedOut:
      control.Check();
      throw EUnpackError("Zeitlimit für das Entpacken überschritten");
    case TProgramResult::TEnd::NotStarted:
      break;
  }
  if (result.ErrorNumber == ENOENT && std::filesystem::is_directory(workDir))
    throw EUnpackError(NotInstalledText(argv[0], debianPackage));
  throw EUnpackError("Das Entpackprogramm \"" + argv[0] + "\" kann nicht gestartet werden: " + result.Error);
}

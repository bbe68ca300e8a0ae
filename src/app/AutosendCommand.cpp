#include "app/AutosendCommand.h"

#include <ostream>

#include "app/AutoSendDue.h"
#include "app/ConsoleText.h"
#include "app/ExitStatus.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_NotAllSent", u"nicht jeder fällige Autoversandjob wurde gesendet"},
    {"MSG_NoJobDue", u"kein Autoversandjob ist fällig"},
};
const TsmlMsgLangRes Messages("TAutosendCommand", Texts);
}  // namespace

int RunAutosendCommand(TSettingsModel& model, std::ostream& out, std::ostream& err) {
  bool said = false;
  const bool allSent = SendDueJobs(model, [&out, &said](const std::u16string& line, bool) {
    out << Utf16ToUtf8(line) << "\n" << std::flush;
    said = true;
  });
  if (!said) out << ConsoleText(Messages, "MSG_NoJobDue") << "\n";
  if (allSent) return ExitDone;
  ErrorLine(err, ConsoleText(Messages, "MSG_NotAllSent"));
  return ExitFailed;
}

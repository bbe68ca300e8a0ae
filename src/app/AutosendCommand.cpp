#include "app/AutosendCommand.h"

#include <ostream>

#include "app/AutoSendDue.h"
#include "app/ConsoleText.h"
#include "app/ExitStatus.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_NotAllSent", u"nicht jeder fällige Autoversandjob wurde gesendet"},
};
const TsmlMsgLangRes Messages("TAutosendCommand", Texts);
}  // namespace

int RunAutosendCommand(TSettingsModel& model, std::ostream& out, std::ostream& err) {
  const bool allSent =
      SendDueJobs(model, [&out](const std::u16string& line, bool) { out << Utf16ToUtf8(line) << "\n" << std::flush; });
  if (allSent) return ExitDone;
  ErrorLine(err, ConsoleText(Messages, "MSG_NotAllSent"));
  return ExitFailed;
}

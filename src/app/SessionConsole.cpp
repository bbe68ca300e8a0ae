#include "app/SessionConsole.h"

#include <ostream>

#include "app/ConsoleText.h"
#include "app/MailerSetup.h"
#include "app/SettingsModel.h"
#include "app/TossCommand.h"
#include "core/TextHelpers.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_NoUplink", u"keine aktive Verbindung (Uplink) eingerichtet"},
    {"MSG_NoTransport", u"%s ist nicht über TCP/IP erreichbar (kein IBN-, IFC- oder ITN-Flag mit Host)"},
    {"MSG_NodeBusy", u"%s ist belegt: ein anderes Programm hält seine Dateien im Outbound"},
    {"MSG_ConnectFailed", u"keine Verbindung zu %s; die Mail bleibt im Outbound"},
    {"MSG_Refused", u"%s hat die Sitzung abgelehnt: %s"},
    {"MSG_Broken", u"die Sitzung mit %s brach ab: %s"},
    {"MSG_Stopped", u"die Sitzung mit %s wurde abgebrochen"},
};
const TsmlMsgLangRes Messages("TSessionConsole", Texts);

// The remote's words as the session log shows them.
std::string Escaped(const std::string& text) {
  return Utf16ToUtf8(EscapedText(Utf8ToUtf16(text), TMailerLog::MaxLineLength));
}

std::string Reason(const TPollTarget& target, const TPollOutcome& outcome) {
  const std::string who = target.SystemName + " (" + AddrToStr(target.Address) + ")";
  switch (outcome.End) {
    case TPollEnd::NoUplink: return ConsoleText(Messages, "MSG_NoUplink");
    case TPollEnd::NoTransport: return ConsoleText(Messages, "MSG_NoTransport", {who});
    case TPollEnd::NodeBusy: return ConsoleText(Messages, "MSG_NodeBusy", {who});
    case TPollEnd::ConnectFailed: return ConsoleText(Messages, "MSG_ConnectFailed", {who});
    case TPollEnd::Refused: return ConsoleText(Messages, "MSG_Refused", {who, Escaped(outcome.Reason)});
    case TPollEnd::Broken: return ConsoleText(Messages, "MSG_Broken", {who, Escaped(outcome.Reason)});
    case TPollEnd::Stopped: return ConsoleText(Messages, "MSG_Stopped", {who});
    case TPollEnd::Completed: break;
  }
  return {};
}
}  // namespace

void TSessionConsole::LogLine(const std::u16string& line) {
  std::lock_guard lock(mutex_);
  out_ << Utf16ToUtf8(line) << "\n" << std::flush;
}

bool FinishSession(TSettingsModel& model, const TPollTarget& target, const TPollOutcome& outcome,
                   const std::vector<std::u16string>& lines, std::ostream& out, std::ostream& err, bool known) {
  if (known) PostSessionReport(model, target, outcome, lines);
  bool ok = outcome.End == TPollEnd::Completed;
  if (!ok) ErrorLine(err, Reason(target, outcome));
  if (known && outcome.FilesReceived && model.Settings().AutoImport == 1)
    ok = RunTossCommand(model, out, err) == 0 && ok;
  return ok;
}

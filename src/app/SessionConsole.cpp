#include "app/SessionConsole.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <ostream>
#include <utility>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/MailerSetup.h"
#include "app/ScanCommand.h"
#include "app/SettingsModel.h"
#include "app/TossCommand.h"
#include "core/TextHelpers.h"
#include "mailwork/MailWork.h"
#include "mailwork/PollTargets.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_NoUplink", u"keine aktive Verbindung (Uplink) eingerichtet"},
    {"MSG_Sending", u"sende %s: %s von %s kB, %s kB/s"},
    {"MSG_Receiving", u"empfange %s: %s von %s kB, %s kB/s"},
    {"MSG_SentAt", u"%s: %s kB gesendet, %s kB/s"},
    {"MSG_ReceivedAt", u"%s: %s kB empfangen, %s kB/s"},
    {"MSG_NoTransport", u"%s ist nicht über TCP/IP erreichbar (kein IBN-, IFC- oder ITN-Flag mit Host)"},
    {"MSG_NodeBusy", u"%s ist belegt: ein anderes Programm hält seine Dateien im Outbound"},
    {"MSG_ConnectFailed", u"keine Verbindung zu %s; die Mail bleibt im Outbound"},
    {"MSG_Refused", u"%s hat die Sitzung abgelehnt: %s"},
    {"MSG_Broken", u"die Sitzung mit %s brach ab: %s"},
    {"MSG_Stopped", u"die Sitzung mit %s wurde abgebrochen"},
    {"MSG_CertificateChanged", u"keine Sitzung mit %s: %s"},
    {"MSG_PlainWithheld", u"keine Sitzung mit %s: es bietet kein CRAM-MD5 an, und das Passwort geht nicht im "
                          u"Klartext. Erlauben Sie das in den Eigenschaften der Mailbox (Optionen > Mailboxen) "
                          u"oder mit harbinet setup ... --plain-password, wenn Sie das Risiko tragen wollen"},
};
const TsmlMsgLangRes Messages("TSessionConsole", Texts);

// A terminal takes a few updates a second; more would only cost.
constexpr std::chrono::milliseconds ProgressInterval{200};

std::string Kilobytes(int64_t bytes) { return std::to_string((std::max<int64_t>(bytes, 0) + 1023) / 1024); }

// The remote's words as the session log shows them.
std::string Escaped(const std::string& text) {
  return Utf16ToUtf8(EscapedText(Utf8ToUtf16(text), TMailerLog::MaxLineLength));
}

}  // namespace

std::string PollFailureText(const TPollTarget& target, const TPollOutcome& outcome) {
  const std::string who = target.SystemName + " (" + AddrToStr(target.Address) + ")";
  switch (outcome.End) {
    case TPollEnd::NoUplink: return ConsoleText(Messages, "MSG_NoUplink");
    case TPollEnd::NoTransport: return ConsoleText(Messages, "MSG_NoTransport", {who});
    case TPollEnd::NodeBusy: return ConsoleText(Messages, "MSG_NodeBusy", {who});
    case TPollEnd::ConnectFailed: return ConsoleText(Messages, "MSG_ConnectFailed", {who});
    case TPollEnd::Refused: return ConsoleText(Messages, "MSG_Refused", {who, Escaped(outcome.Reason)});
    case TPollEnd::Broken: return ConsoleText(Messages, "MSG_Broken", {who, Escaped(outcome.Reason)});
    case TPollEnd::Stopped: return ConsoleText(Messages, "MSG_Stopped", {who});
    case TPollEnd::CertificateChanged: return ConsoleText(Messages, "MSG_CertificateChanged", {who, outcome.Reason});
    case TPollEnd::PlainWithheld: return ConsoleText(Messages, "MSG_PlainWithheld", {who});
    case TPollEnd::Completed: break;
  }
  return {};
}

namespace {

class TConsoleMailWork : public TMailWork {
public:
  TConsoleMailWork(TSettingsModel& model, const TPollTarget& target, std::ostream& out, std::ostream& err,
                   std::vector<std::u16string> lines = {})
      : TMailWork(model.Settings().AutoImportChoice()),
        model_(model),
        target_(target),
        out_(out),
        err_(err),
        lines_(std::move(lines)) {}

protected:
  // Mail that stays unsent is named in the scan's report; the poll goes on.
  void Scan() override { RunScanCommand(model_, out_, err_); }

  TPollOutcome Poll() override {
    TSessionConsole console(out_);
    TMailBox* box = MailboxOf(model_.Mailboxes(), target_.Address);
    TMailerCall call(MailerSetupFrom(model_), CallOptionsFrom(model_), &console);
    const TPollOutcome outcome = call.Poll(target_);
    RememberCram(box, outcome);
    RememberCertificate(box, outcome);
    lines_ = call.Log().Lines();
    return outcome;
  }

  void SessionEnded(const TPollOutcome& outcome, bool known) override {
    if (known) PostSessionReport(model_, target_, outcome, lines_, true);
    if (outcome.End != TPollEnd::Completed) ErrorLine(err_, PollFailureText(target_, outcome));
  }

  bool Toss() override { return RunTossCommand(model_, out_, err_) == ExitDone; }

private:
  TSettingsModel& model_;
  const TPollTarget& target_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<std::u16string> lines_;
};
}  // namespace

TSessionConsole::TSessionConsole(std::ostream& out)
    : out_(out), terminal_(&out == &std::cout && ::isatty(STDOUT_FILENO) == 1) {}

void TSessionConsole::ClearProgress() {
  if (std::exchange(shown_, false)) out_ << "\r\x1b[K";
}

void TSessionConsole::LogLine(const std::u16string& line) {
  std::lock_guard lock(mutex_);
  ClearProgress();
  out_ << Utf16ToUtf8(line) << "\n" << std::flush;
}

void TSessionConsole::Progress(bool receiving, const TQLProgress& progress) {
  if (!terminal_) return;
  const bool through = progress.FileSize > 0 && progress.CurrentPosition >= progress.FileSize;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  if (!through && shown_ && now - lastShown_ < ProgressInterval) return;
  lastShown_ = now;
  const std::string name = Escaped(progress.FileName);
  const std::string rate = Kilobytes(progress.Rate);
  const std::string file = (receiving ? "<" : ">") + progress.FileName;
  if (through && through_ == file) return;
  ClearProgress();
  if (through) {
    through_ = file;
    out_ << ConsoleText(Messages, receiving ? "MSG_ReceivedAt" : "MSG_SentAt",
                        {name, Kilobytes(progress.FileSize), rate})
         << "\n" << std::flush;
    return;
  }
  out_ << ConsoleText(Messages, receiving ? "MSG_Receiving" : "MSG_Sending",
                      {name, Kilobytes(progress.CurrentPosition), Kilobytes(progress.FileSize), rate})
       << std::flush;
  shown_ = true;
}

bool PollInConsole(TSettingsModel& model, const TPollTarget& target, std::ostream& out, std::ostream& err) {
  return TConsoleMailWork(model, target, out, err).RunPoll();
}

bool FinishSession(TSettingsModel& model, const TPollTarget& target, const TPollOutcome& outcome,
                   const std::vector<std::u16string>& lines, std::ostream& out, std::ostream& err, bool known) {
  return TConsoleMailWork(model, target, out, err, lines).AfterSession(outcome, known);
}

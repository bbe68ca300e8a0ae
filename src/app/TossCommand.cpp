#include "app/TossCommand.h"

#include <ostream>
#include <vector>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/SettingsModel.h"
#include "app/TossSetup.h"
#include "core/TextHelpers.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_ToYou", u"an Sie: %s"},
    {"MSG_LeftInInbound", u"im Inbound belassen: %s"},
    {"MSG_Damaged", u"beschädigtes Paket %s, jetzt %s im Inbound: %s"},
};
const TsmlMsgLangRes Messages("TTossCommand", Texts);

// Prints the report as it grows; everything else of a window is left out.
class TPrintingView : public TTossView {
public:
  explicit TPrintingView(std::ostream& out) : out_(out) {}
  void AddReportLine(const std::u16string& line) override { out_ << Utf16ToUtf8(line) << "\n" << std::flush; }
  void AddToSysopLine(const std::u16string& line) override { toSysop_.push_back(Utf16ToUtf8(line)); }
  void ShowInfo(const std::u16string& title, const std::u16string& text) override {
    out_ << Utf16ToUtf8(title) << ": " << Utf16ToUtf8(text) << "\n";
  }
  void PrintToSysop() const {
    for (const std::string& line : toSysop_) out_ << ConsoleText(Messages, "MSG_ToYou", {line}) << "\n";
  }

private:
  std::ostream& out_;
  std::vector<std::string> toSysop_;
};
}  // namespace

int RunTossCommand(TSettingsModel& model, std::ostream& out, std::ostream& err, bool unprotected) {
  TPrintingView view(out);
  TTossConfig config = TossConfigFrom(model, unprotected);
  config.ReportRead = true;
  TTossRun run(std::move(config), TossContextFrom(model), view);
  run.Run({});
  view.PrintToSysop();
  if (!run.StoreFailure().empty()) ErrorLine(err, Utf16ToUtf8(run.StoreFailure()));
  for (const std::string& name : run.LeftInInbound())
    ErrorLine(err, ConsoleText(Messages, "MSG_LeftInInbound", {name}));
  for (const TDamagedFile& file : run.Damaged())
    ErrorLine(err, ConsoleText(Messages, "MSG_Damaged", {file.Name, file.Placed, Utf16ToUtf8(file.Lost)}));
  return run.Succeeded() ? ExitDone : ExitFailed;
}

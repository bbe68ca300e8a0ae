#include "app/ScanCommand.h"

#include <ostream>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/ExportSetup.h"
#include "app/SettingsModel.h"
#include "core/TextHelpers.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_MailLeftUnsent", u"Es blieb Mail ungesendet; die Gründe stehen im Bericht oben."},
};
const TsmlMsgLangRes Messages("TScanCommand", Texts);

class TPrintingView : public TExportView {
public:
  explicit TPrintingView(std::ostream& out) : out_(out) {}
  void AddReportLine(const std::u16string& line) override { out_ << Utf16ToUtf8(line) << "\n" << std::flush; }

private:
  std::ostream& out_;
};
}  // namespace

int RunScanCommand(TSettingsModel& model, std::ostream& out, std::ostream& err) {
  TPrintingView view(out);
  TExportConfig config = ExportConfigFrom(model);
  config.ReportRead = true;
  TExportRun run(config, ExportContextFrom(model), view);
  run.Run({});
  if (run.Succeeded()) return ExitDone;
  ErrorLine(err, ConsoleText(Messages, "MSG_MailLeftUnsent"));
  return ExitFailed;
}

#include "app/TossCommand.h"

#include <filesystem>
#include <ostream>
#include <vector>

#include "app/SettingsModel.h"
#include "core/TextHelpers.h"
#include "tosser/DupeChecker.h"
#include "tosser/TossRun.h"

namespace {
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
    for (const std::string& line : toSysop_) out_ << "an Sie: " << line << "\n";
  }

private:
  std::ostream& out_;
  std::vector<std::string> toSysop_;
};
}  // namespace

int RunTossCommand(TSettingsModel& model, std::ostream& out, std::ostream& err) {
  const TSettings& settings = model.Settings();
  if (settings.Inbound.empty()) {
    err << "harbinet: no inbound directory is configured\n";
    return 1;
  }
  TDupeChecker dupes(std::filesystem::path(settings.Messagebase) / std::string(DupeFileName));

  TTossConfig config;
  config.Inbound = settings.Inbound;
  config.Dupes = settings.Dupes;
  config.OnNewArea = settings.OnNewArea;
  config.Zone = static_cast<uint16_t>(settings.Zone);
  config.ProcessTics = settings.TIC == 0;
  config.SysopNames = settings.Names;
  config.ReportImport = settings.ReportImport;
  if (const TNetLink* own = model.Uplinks().FirstActive()) config.ReportAddress = own->SysopAddress;

  TTossContext context;
  context.Areas = &model.Areas();
  context.Dupes = &dupes;
  context.Packers = &model.Packers();
  TLinkList& uplinks = model.Uplinks();
  context.FindUplink = [&uplinks](const TFidoAddr& origin) {
    for (int i = 0; i < uplinks.Count(); ++i)
      if (uplinks.Item(i)->UplinkAddress == origin) return i;
    return -1;
  };

  TPrintingView view(out);
  TTossRun run(config, context, view);
  run.Run({});
  view.PrintToSysop();
  return run.Succeeded() ? 0 : 1;
}

#include "app/ExportBaseCommand.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/SettingsModel.h"
#include "core/AtomicFile.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/storage/NewAreaName.h"
#include "msgimport/JamWriter.h"
#include "tosser/TossBatch.h"

namespace fs = std::filesystem;

namespace {
const TMsgText Texts[] = {
    {"MSG_Usage", u"Aufruf: harbinet export-base --jam VERZEICHNIS [AREA ...]"},
    {"MSG_NoSuchArea", u"Es gibt keine Area \"%s\"; siehe harbinet area list"},
    {"MSG_Exported", u"%s: %d Nachrichten nach %s"},
    {"MSG_Failed", u"%s: nicht exportiert: %s"},
};
const TsmlMsgLangRes Messages("TExportBaseCommand", Texts);

// The base an area is written to: its file name in lower case, as JAM
// tossers on Linux name their bases.
fs::path BaseFor(const fs::path& dir, const TArea& area) {
  std::string name = MakeFileName(area.Name());
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return dir / name;
}

// Writes `area` into a new base; the number of messages written. Throws EHarbinet.
uint32_t Export(TArea& area, const fs::path& base) {
  TAreaLockGuard lock(area, false);
  TOpenArea open(area);
  if (!open) throw EHarbinet("its index cannot be read");
  TJamWriter writer(base);
  for (int i = 0; i < area.Count(); ++i) {
    std::unique_ptr<TMail> mail = area.ReadMessage(i);
    // A message that could not be read comes back as a stand-in; it is no mail to pass on.
    if (mail->Header.BodyPos == -1) continue;
    writer.Add(*mail);
  }
  writer.Finish();
  return writer.Count();
}
}  // namespace

std::optional<int> ExportBaseUsageError(const std::vector<std::string>& args, std::ostream& err) {
  const bool fits = args.size() >= 2 && args[0] == "--jam" && !args[1].empty() &&
                    std::none_of(args.begin() + 1, args.end(), [](const std::string& w) { return w.starts_with("-"); });
  if (fits) return std::nullopt;
  ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
  return ExitUsage;
}

int RunExportBaseCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                         std::ostream& err) {
  if (const std::optional<int> usage = ExportBaseUsageError(args, err)) return *usage;
  const fs::path dir = args[1];
  TAreaList& list = model.Areas();
  std::vector<TArea*> areas;
  for (size_t i = 2; i < args.size(); ++i) {
    TArea* area = list.FindByListName(Utf8ToUtf16(args[i]));
    if (!area) area = list.FindByName(args[i]);
    if (!area) {
      ErrorLine(err, ConsoleText(Messages, "MSG_NoSuchArea", {args[i]}));
      return ExitFailed;
    }
    areas.push_back(area);
  }
  if (areas.empty())
    for (int i = 0; i < list.Count(); ++i)
      if (list.Item(i)->Type() != AreaType::Separator && StoredCount(*list.Item(i)) > 0) areas.push_back(list.Item(i));
  int status = ExitDone;
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (TArea* area : areas) {
    const std::string name = Utf16ToUtf8(TAreaList::ListName(area->Name()));
    const fs::path base = BaseFor(dir, *area);
    try {
      const uint32_t count = Export(*area, base);
      out << ConsoleText(Messages, "MSG_Exported", {name, std::to_string(count), base.string()}) << "\n";
    } catch (const EHarbinet& e) {
      ErrorLine(err, ConsoleText(Messages, "MSG_Failed", {name, e.what()}));
      status = ExitFailed;
    }
  }
  return status;
}

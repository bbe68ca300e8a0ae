#include "app/MaintainCommand.h"

#include <algorithm>
#include <ostream>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/SettingsModel.h"
#include "msgbase/maintain/AreaRun.h"
#include "msgbase/storage/AreaList.h"

namespace {
// Both spellings are taken.
bool IsOptimiseSwitch(const std::string& word) { return word == "--optimise" || word == "--optimize"; }
const std::string DryRunSwitch = "--dry-run";

const TMsgText Texts[] = {
    {"MSG_Usage", u"Aufruf: harbinet maintain [--dry-run] [--optimise|--optimize] [AREA ...]"},
    {"MSG_NoSuchArea", u"Es gibt keine Area \"%s\"; siehe harbinet area list"},
    {"MSG_Done", u"%s: %d Nachrichten entfernt, %s Bytes frei"},
    {"MSG_WouldRemove", u"%s: %d Nachrichten würden entfernt"},
    {"MSG_Busy", u"%s: wird gerade benutzt, übersprungen"},
    {"MSG_Failed", u"%s: kann nicht bearbeitet werden. %s"},
};
const TsmlMsgLangRes Messages("TMaintainCommand", Texts);

std::string Utf8Name(const TArea& area) { return Utf16ToUtf8(TAreaList::ListName(area.Name())); }

// The named areas, or none (said on `err`) when a name is unknown.
std::optional<std::vector<TArea*>> NamedAreas(TAreaList& list, const std::vector<std::string>& names,
                                              std::ostream& err) {
  std::vector<TArea*> areas;
  for (const std::string& name : names) {
    TArea* area = list.FindByListName(Utf8ToUtf16(name));
    if (!area) area = list.FindByName(name);
    if (!area) {
      ErrorLine(err, ConsoleText(Messages, "MSG_NoSuchArea", {name}));
      return std::nullopt;
    }
    areas.push_back(area);
  }
  return areas;
}
}  // namespace

std::optional<int> MaintainUsageError(const std::vector<std::string>& args, std::ostream& err) {
  const bool misplaced = std::any_of(args.begin(), args.end(), [](const std::string& word) {
    return word.starts_with("-") && !IsOptimiseSwitch(word) && word != DryRunSwitch;
  });
  if (!misplaced) return std::nullopt;
  ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
  return ExitUsage;
}

int RunMaintainCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                       std::ostream& err) {
  if (const std::optional<int> usage = MaintainUsageError(args, err)) return *usage;
  std::vector<std::string> names = args;
  const bool compact = std::erase_if(names, IsOptimiseSwitch) > 0;
  const bool dryRun = std::erase(names, DryRunSwitch) > 0;
  TAreaRunWork work{.Maintain = true, .OnlyMaintained = names.empty(), .Compact = compact, .DryRun = dryRun};
  std::vector<TArea*> areas;
  if (names.empty()) {
    for (int i = 0; i < model.Areas().Count(); ++i) areas.push_back(model.Areas().Item(i));
  } else if (std::optional<std::vector<TArea*>> named = NamedAreas(model.Areas(), names, err)) {
    areas = std::move(*named);
  } else {
    return ExitFailed;
  }
  int status = ExitDone;
  RunOverAreas(areas, work, {}, [&](const TAreaStep& step) {
    const std::string name = Utf8Name(*step.Area);
    switch (step.Kind) {
      case TAreaStepKind::Done: {
        if (dryRun) {
          out << ConsoleText(Messages, "MSG_WouldRemove", {name, std::to_string(step.Removed)}) << "\n";
          break;
        }
        const uint64_t freed = step.BytesBefore - std::min(step.BytesBefore, step.BytesAfter);
        out << ConsoleText(Messages, "MSG_Done", {name, std::to_string(step.Removed), std::to_string(freed)}) << "\n";
        break;
      }
      case TAreaStepKind::Busy:
        ErrorLine(err, ConsoleText(Messages, "MSG_Busy", {name}));
        status = ExitFailed;
        break;
      case TAreaStepKind::Failed:
        ErrorLine(err, ConsoleText(Messages, "MSG_Failed", {name, step.Error}));
        status = ExitFailed;
        break;
      default:
        break;
    }
  });
  return status;
}

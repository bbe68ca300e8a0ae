#include "app/SearchCommand.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "app/AreaCommands.h"
#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/PrintableText.h"
#include "app/SettingsModel.h"
#include "msgbase/search/MessageSearch.h"
#include "msgbase/storage/AreaList.h"

namespace {
// How long the search waits for an area that an import holds.
constexpr std::chrono::seconds LockDeadline(30);

const TMsgText Texts[] = {
    {"MSG_Usage",
     u"Aufruf: harbinet search [--area AREA ...] [--from TEXT] [--to TEXT] [--subject TEXT] [--text TEXT] "
     u"[--since DATUM] [--until DATUM] [--limit N]"},
    {"MSG_NoCriterion", u"search: bitte mindestens einen Text oder ein Datum angeben"},
    {"MSG_BadDate", u"search: \"%s\" ist kein Datum (JJJJ-MM-TT)"},
    {"MSG_BadLimit", u"search: \"%s\" ist keine Anzahl (1, 2, ...)"},
    {"MSG_NoSuchArea", u"Es gibt keine Area \"%s\"; siehe harbinet area list"},
    {"MSG_AreaBusy", u"Die Area %s wird gerade benutzt und wurde nicht durchsucht"},
    {"MSG_Unreadable", u"Die Area %s kann nicht gelesen werden"},
};
const TsmlMsgLangRes Messages("TSearchCommand", Texts);

struct TSearchArgs {
  std::vector<std::string> Areas;
  TSearchRequest Request;
  size_t Limit = 0;
};

// Unix seconds of local midnight of a "YYYY-MM-DD" date, or none.
std::optional<uint32_t> ParseDay(const std::string& text) {
  int year = 0, month = 0, day = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3 || text.size() != 10)
    return std::nullopt;
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const uint32_t seconds = DateTimeToUnix({year, month, day, 0, 0, 0});
  // A day the month lacks (31 April) comes back as another day.
  const TMsgDateTime back = UnixToDateTime(seconds);
  if (back.Year != year || back.Month != month || back.Day != day) return std::nullopt;
  return seconds;
}

void SetText(TSearchString& criterion, bool& apply, const std::string& text) {
  criterion = {false, Utf8ToUtf16(text), true};
  apply = true;
}

// The arguments read, or the usage error said on `err`.
std::optional<TSearchArgs> Parse(const std::vector<std::string>& args, std::ostream& err) {
  TSearchArgs parsed;
  TSearchRequest& r = parsed.Request;
  const auto refuse = [&err](const char* key, const std::string& word = {}) {
    ErrorLine(err, ConsoleText(Messages, key, {word}));
    return std::optional<TSearchArgs>();
  };
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& option = args[i];
    if (i + 1 == args.size()) return refuse("MSG_Usage");
    const std::string& value = args[i + 1];
    if (option == "--area") {
      parsed.Areas.push_back(value);
    } else if (option == "--from") {
      SetText(r.Origin, r.ApplySender, value);
    } else if (option == "--to") {
      SetText(r.Destination, r.ApplyReceiver, value);
    } else if (option == "--subject") {
      SetText(r.Subject, r.ApplySubject, value);
    } else if (option == "--text") {
      SetText(r.Text, r.ApplyText, value);
    } else if (option == "--since" || option == "--until") {
      const std::optional<uint32_t> day = ParseDay(value);
      if (!day) return refuse("MSG_BadDate", value);
      r.CreationDate.Mode = DateMode::Between;
      (option == "--since" ? r.CreationDate.Start : r.CreationDate.End) = *day;
    } else if (option == "--limit") {
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed.Limit);
      if (ec != std::errc() || end != value.data() + value.size() || parsed.Limit == 0)
        return refuse("MSG_BadLimit", value);
    } else {
      return refuse("MSG_Usage");
    }
  }
  if (!r.IsActive()) return refuse("MSG_NoCriterion");
  return parsed;
}

std::string DateText(uint32_t seconds, bool utc) {
  if (seconds == 0) return "-";
  const TMsgDateTime t = utc ? UtcToLocal(UnixToDateTime(seconds)) : UnixToDateTime(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second);
  return text;
}

std::string HitLine(const TSearchHit& hit) {
  return PrintableText(TAreaList::ListName(hit.AreaName), false) + "\t" + std::to_string(hit.Index + 1) + "\t" +
         DateText(hit.DateWritten, hit.WrittenUtc) + "\t" + PrintableText(hit.From, false) + "\t" +
         PrintableText(hit.To, false) + "\t" + PrintableText(hit.Subject, false);
}
}  // namespace

std::optional<int> SearchUsageError(const std::vector<std::string>& args, std::ostream& err) {
  return Parse(args, err) ? std::nullopt : std::optional<int>(ExitUsage);
}

int RunSearchCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                     std::ostream& err) {
  const std::optional<TSearchArgs> parsed = Parse(args, err);
  if (!parsed) return ExitUsage;
  TAreaList& list = model.Areas();
  std::vector<TArea*> areas;
  for (const std::string& name : parsed->Areas) {
    TArea* area = AreaByCommandName(list, name);
    if (!area) {
      ErrorLine(err, ConsoleText(Messages, "MSG_NoSuchArea", {name}));
      return ExitFailed;
    }
    areas.push_back(area);
  }
  if (parsed->Areas.empty())
    for (int i = 0; i < list.Count(); ++i) areas.push_back(list.Item(i));
  TSearchOptions options;
  options.LockDeadline = LockDeadline;
  options.Limit = parsed->Limit;
  size_t hits = 0;
  bool incomplete = false;
  SearchAreas(areas, parsed->Request, options, {},
              {[&](TSearchHit&& hit) {
                 ++hits;
                 out << HitLine(hit) << "\n";
               },
               [&](const TSearchProgress& p) {
                 const char* key = p.State == TSearchAreaState::Busy     ? "MSG_AreaBusy"
                                   : p.State == TSearchAreaState::Failed ? "MSG_Unreadable"
                                                                         : nullptr;
                 if (!key) return;
                 incomplete = true;
                 ErrorLine(err, ConsoleText(Messages, key, {Utf16ToUtf8(TAreaList::ListName(p.Area->Name()))}));
               }});
  return hits > 0 && !incomplete ? ExitDone : ExitFailed;
}

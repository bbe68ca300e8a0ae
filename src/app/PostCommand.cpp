#include "app/PostCommand.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/SettingsModel.h"
#include "areamgr/LinkUplinkSource.h"
#include "msgbase/compose/Compose.h"
#include "msgbase/compose/DraftSave.h"
#include "msgbase/model/MailHeader.h"
#include "msgbase/model/MessageLines.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/Charset.h"

namespace {
constexpr std::chrono::minutes LockTimeout{1};

const TMsgText Texts[] = {
    {"MSG_Usage",
     u"Aufruf: harbinet post --area AREA --to NAME [--to-addr ADRESSE] --subject TEXT [--from NAME] "
     u"[--charset NAME] [--file DATEI] [--allow-empty] [--template]"},
    {"MSG_EmptyText", u"Der Text ist leer; mit --allow-empty wird die Nachricht trotzdem gespeichert"},
    {"MSG_TooLong", u"%s ist zu lang: höchstens %s Byte im Zeichensatz %s"},
    {"MSG_Receiver", u"Der Empfänger"},
    {"MSG_Subject", u"Der Betreff"},
    {"MSG_NeedsAddress", u"Netmail in %s braucht --to-addr"},
    {"MSG_UnknownCharset", u"unbekannter Zeichensatz \"%s\""},
    {"MSG_NoSuchArea", u"Es gibt keine Area \"%s\"; siehe harbinet area list"},
    {"MSG_NotWritable", u"In die Area %s kann keine Nachricht geschrieben werden"},
    {"MSG_CannotRead", u"%s kann nicht gelesen werden"},
    {"MSG_NoUplink", u"Kein passender Uplink für die neue Nachricht in %s"},
    {"MSG_BadAddress", u"Die Empfängeradresse \"%s\" ist ungültig"},
    {"MSG_MissingSubject", u"Der Betreff ist leer"},
    {"MSG_MissingReceiver", u"Der Empfänger ist leer"},
    {"MSG_CharsetCannotHold", u"Der Zeichensatz %s kann das Zeichen \"%s\" nicht darstellen; mit --charset UTF-8 "
                              u"geht der Text, wie er ist"},
    {"MSG_NotUtf8", u"Der Text ist kein gültiges UTF-8 (Zeile %d); bitte als UTF-8 speichern oder umwandeln, z.B. "
                    u"mit iconv"},
    {"MSG_Locked", u"Die Area %s bleibt gesperrt; nichts gespeichert"},
    {"MSG_Damaged", u"Die Area %s kann nicht gelesen werden; nichts gespeichert"},
    {"MSG_WriteFailed", u"Die Nachricht kann nicht in %s gespeichert werden; nichts gespeichert"},
    {"MSG_Stored", u"%s: Nachricht %d gespeichert"},
};
const TsmlMsgLangRes Messages("TPostCommand", Texts);

using TOptions = std::map<std::string, std::string>;

constexpr const char* AllowEmpty = "--allow-empty";
constexpr const char* Template = "--template";

// "--name value" pairs of the known options and the flags --allow-empty and
// --template (stored with an empty value); false on anything else.
bool ParseOptions(const std::vector<std::string>& args, TOptions& options) {
  static const char* const Known[] = {"--area", "--to", "--to-addr", "--subject", "--from", "--charset", "--file"};
  for (size_t i = 0; i < args.size(); i += 2) {
    if ((args[i] == AllowEmpty || args[i] == Template) && !options.contains(args[i])) {
      options[args[i]];
      --i;
      continue;
    }
    if (std::find(std::begin(Known), std::end(Known), args[i]) == std::end(Known) || i + 1 >= args.size() ||
        options.contains(args[i]))
      return false;
    options[args[i]] = args[i + 1];
  }
  return options.contains("--area") && options.contains("--to") && options.contains("--subject");
}

// The number (from 1) of the first line of `bytes` that is not valid UTF-8;
// none when all of it is.
std::optional<size_t> FirstNonUtf8Line(const std::string& bytes) {
  size_t number = 1;
  for (std::string_view line : SplitAnyLines(bytes)) {
    if (Utf16ToUtf8(Utf8ToUtf16(line)) != line) return number;
    ++number;
  }
  return std::nullopt;
}

// The lines of a UTF-8 text; a line end at the very end starts no further
// line. A text that is not valid UTF-8 gives no lines and its first such
// line in `badLine`.
bool ReadText(const TOptions& options, std::istream& in, std::vector<std::u16string>& lines,
              std::optional<size_t>& badLine) {
  std::string bytes;
  if (auto file = options.find("--file"); file != options.end()) {
    std::ifstream stream(file->second, std::ios::binary);
    if (!stream) return false;
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    if (stream.bad()) return false;
  } else {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if ((badLine = FirstNonUtf8Line(bytes))) return true;
  for (std::string_view line : SplitAnyLines(bytes)) lines.push_back(Utf8ToUtf16(line));
  if (!lines.empty() && lines.back().empty() && (bytes.ends_with('\n') || bytes.ends_with('\r'))) lines.pop_back();
  return true;
}

// The field of `draft` (receiver, subject) that does not fit its stored
// field in the message's character set, as the line that names the limit;
// empty when both fit. The store would cut them silently.
std::string FieldTooLong(const TDraft& draft) {
  const struct {
    const char* What;
    const std::u16string& Text;
    size_t Limit;
  } fields[] = {{"MSG_Receiver", draft.ToName, decltype(TMailHeader::ToName)().Bytes.size()},
                {"MSG_Subject", draft.Subject, decltype(TMailHeader::Subject)().Bytes.size()}};
  for (const auto& field : fields) {
    if (EncodeCharset(field.Text, draft.Charset).size() > field.Limit)
      return ConsoleText(Messages, "MSG_TooLong", {ConsoleText(Messages, field.What), std::to_string(field.Limit),
                                                   Utf16ToUtf8(CharsetDisplayName(draft.Charset))});
  }
  return {};
}

// The one line that says why nothing was stored.
std::string RefusalText(const TSaveResult& result, const TDraft& draft, const std::string& areaName) {
  switch (result.Status) {
    case TSaveStatus::BadAddress: return ConsoleText(Messages, "MSG_BadAddress", {draft.ToAddress});
    case TSaveStatus::MissingSubject: return ConsoleText(Messages, "MSG_MissingSubject");
    case TSaveStatus::MissingReceiver: return ConsoleText(Messages, "MSG_MissingReceiver");
    case TSaveStatus::NoUplink: return ConsoleText(Messages, "MSG_NoUplink", {areaName});
    case TSaveStatus::NoArea: return ConsoleText(Messages, "MSG_NoSuchArea", {result.Area});
    case TSaveStatus::CharsetCannotHold:
      return ConsoleText(Messages, "MSG_CharsetCannotHold",
                         {Utf16ToUtf8(CharsetDisplayName(draft.Charset)), Utf16ToUtf8(result.Unfit->Character)});
    case TSaveStatus::LockTimeout: return ConsoleText(Messages, "MSG_Locked", {areaName});
    case TSaveStatus::AreaDamaged: return ConsoleText(Messages, "MSG_Damaged", {areaName});
    default: break;
  }
  std::string text = ConsoleText(Messages, "MSG_WriteFailed", {areaName});
  return result.Detail.empty() ? text : text + " (" + result.Detail + ")";
}
}  // namespace

std::optional<int> PostUsageError(const std::vector<std::string>& args, std::ostream& err) {
  TOptions options;
  if (!ParseOptions(args, options)) {
    ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
    return ExitUsage;
  }
  if (options.contains("--charset") && CharsetByName(options["--charset"]) < meIBMPC) {
    ErrorLine(err, ConsoleText(Messages, "MSG_UnknownCharset", {options["--charset"]}));
    return ExitUsage;
  }
  return std::nullopt;
}

int RunPostCommand(const std::vector<std::string>& args, TSettingsModel& model, std::istream& in,
                   std::ostream& out, std::ostream& err) {
  if (const std::optional<int> usage = PostUsageError(args, err)) return *usage;
  TOptions options;
  ParseOptions(args, options);
  TAreaList& areas = model.Areas();
  const std::string& name = options["--area"];
  TArea* area = areas.FindByListName(Utf8ToUtf16(name));
  if (!area) area = areas.FindByName(name);
  if (!area) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NoSuchArea", {name}));
    return ExitFailed;
  }
  const std::string areaName = Utf16ToUtf8(TAreaList::ListName(area->Name()));
  if (area->Type() != AreaType::Echomail && area->Type() != AreaType::Netmail) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NotWritable", {areaName}));
    return ExitFailed;
  }
  const bool netmail = area->Type() == AreaType::Netmail;
  if (netmail && !options.contains("--to-addr")) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NeedsAddress", {areaName}));
    return ExitUsage;
  }
  const uint8_t charset = options.contains("--charset") ? CharsetByName(options["--charset"]) : 0;
  std::vector<std::u16string> text;
  std::optional<size_t> badLine;
  if (!ReadText(options, in, text, badLine)) {
    ErrorLine(err, ConsoleText(Messages, "MSG_CannotRead", {options["--file"]}));
    return ExitFailed;
  }
  if (badLine) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NotUtf8", {std::to_string(*badLine)}));
    return ExitFailed;
  }

  const bool blank = std::ranges::all_of(text, [](const std::u16string& line) {
    return TrimBlanks(Utf16ToUtf8(line)).empty();
  });
  if (blank && !options.contains(AllowEmpty)) {
    ErrorLine(err, ConsoleText(Messages, "MSG_EmptyText"));
    return ExitUsage;
  }

  TLinkUplinkSource uplinks(model.Uplinks());
  TComposeResult composed = ComposeNew(*area, {areas, model.TextGroups(), uplinks});
  if (composed.Error != TComposeError::None) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NoUplink", {areaName}));
    return ExitFailed;
  }
  TDraft& draft = composed.Draft;
  if (charset != 0) draft.Charset = charset;
  draft.ToName = Utf8ToUtf16(options["--to"]);
  if (netmail) draft.ToAddress = options["--to-addr"];
  draft.Subject = Utf8ToUtf16(options["--subject"]);
  if (options.contains("--from")) draft.FromName = Utf8ToUtf16(options["--from"]);
  // The text goes out as given; only --template puts the area's templates
  // for new messages around it.
  if (!options.contains(Template)) {
    draft.Lines.clear();
    draft.TextLine = 0;
  }
  draft.Lines.insert(draft.Lines.begin() + static_cast<std::ptrdiff_t>(draft.TextLine), text.begin(), text.end());
  if (const std::string tooLong = FieldTooLong(draft); !tooLong.empty()) {
    ErrorLine(err, tooLong);
    return ExitUsage;
  }

  TSaveResult result = StoreDraft(PrepareDraftSave(draft, areas, uplinks), LockTimeout);
  if (!result.Stored()) {
    ErrorLine(err, RefusalText(result, draft, areaName));
    // What the command line gave wrong is a usage error, as everywhere.
    return result.Status == TSaveStatus::MissingSubject || result.Status == TSaveStatus::MissingReceiver ||
                   result.Status == TSaveStatus::BadAddress
               ? ExitUsage
               : ExitFailed;
  }
  out << ConsoleText(Messages, "MSG_Stored", {areaName, std::to_string(result.Index + 1)}) << "\n";
  return ExitDone;
}

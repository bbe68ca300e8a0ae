#include "app/AreaCommands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/PrintableText.h"
#include "app/SettingsModel.h"
#include "core/TextHelpers.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/view/MessageListCommands.h"
#include "msgbase/text/Charset.h"

namespace {
// How long catch-up waits for an area that an import or a maintenance run holds.
constexpr std::chrono::seconds CatchUpDeadline(30);

const TMsgText Texts[] = {
    {"MSG_ColArea", u"AREA"},
    {"MSG_ColType", u"TYP"},
    {"MSG_ColMessages", u"NACHRICHTEN"},
    {"MSG_ColUnread", u"UNGELESEN"},
    {"MSG_Area", u"Area:"},
    {"MSG_Position", u"(Nachricht %d von %d)"},
    {"MSG_From", u"Von:"},
    {"MSG_To", u"An:"},
    {"MSG_Subject", u"Betreff:"},
    {"MSG_Written", u"Geschrieben:"},
    {"MSG_Arrived", u"Empfangen:"},
    {"MSG_Charset", u"Zeichensatz:"},
    {"MSG_Status", u"Status:"},
    {"MSG_NotANumber", u"area read: \"%s\" ist keine Nachrichtennummer (1, 2, ...)"},
    {"MSG_NoSuchArea", u"Es gibt keine Area \"%s\"; siehe harbinet area list"},
    {"MSG_Unreadable", u"Die Area %s kann nicht gelesen werden"},
    {"MSG_NoMessages", u"Die Area %s hat keine Nachrichten"},
    {"MSG_TooFewMessages", u"Die Area %s hat %d Nachrichten, nicht %d"},
    {"MSG_Usage",
     u"Aufruf: harbinet area list | harbinet area read AREA [N] [--keep-unread] | harbinet area catchup AREA"},
    {"MSG_CaughtUp", u"%s: %d Nachrichten als gelesen markiert"},
    {"MSG_AreaBusy", u"Die Area %s wird gerade benutzt; bitte später noch einmal versuchen"},
    {"MSG_None", u"-"},
    {"MSG_Unread", u"ungelesen"},
    {"MSG_ToUser", u"an Sie"},
    {"MSG_Own", u"eigene"},
    {"MSG_Unsent", u"ungesendet"},
    {"MSG_Sent", u"gesendet"},
    {"MSG_Hold", u"zurückgehalten"},
    {"MSG_Crash", u"Crash"},
    {"MSG_Marked", u"markiert"},
    {"MSG_Imported", u"importiert"},
    {"MSG_Deleted", u"gelöscht"},
    {"MSG_FileAttached", u"mit Dateianhang"},
    {"MSG_FileRequest", u"Dateianforderung"},
    {"MSG_Unprotected", u"ohne Passwort empfangen"},
};
const TsmlMsgLangRes Messages("TAreaCommands", Texts);

std::string Utf8Name(const TArea& area) { return Utf16ToUtf8(TAreaList::ListName(area.Name())); }

// The characters of a UTF-8 text, as a terminal's columns count them.
size_t Width(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// `text` filled with blanks to `width` columns, on the left or the right.
std::string Padded(const std::string& text, size_t width, bool right) {
  std::string fill(width - std::min(width, Width(text)), ' ');
  return right ? fill + text : text + fill;
}

std::string Printable(std::u16string_view text) { return PrintableText(text, true); }

std::string DateText(uint32_t seconds, bool utc) {
  if (seconds == 0) return "-";
  TMsgDateTime t = UnixToDateTime(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second);
  return std::string(text) + (utc ? " UTC" : "");
}

// The status flags in words of the current language, comma-separated.
std::string StatusText(uint16_t status) {
  static const std::pair<uint16_t, const char*> Flags[] = {
      {MailStatus::Unread, "MSG_Unread"},     {MailStatus::ToUser, "MSG_ToUser"},
      {MailStatus::Own, "MSG_Own"},           {MailStatus::Unsent, "MSG_Unsent"},
      {MailStatus::Sent, "MSG_Sent"},         {MailStatus::Hold, "MSG_Hold"},
      {MailStatus::Crash, "MSG_Crash"},       {MailStatus::Marked, "MSG_Marked"},
      {MailStatus::Imported, "MSG_Imported"}, {MailStatus::Deleted, "MSG_Deleted"},
      {MailStatus::FileAttached, "MSG_FileAttached"}, {MailStatus::FileRequest, "MSG_FileRequest"},
      {MailStatus::Unprotected, "MSG_Unprotected"}};
  std::string text;
  for (const auto& [flag, key] : Flags)
    if (status & flag) text += (text.empty() ? "" : ", ") + ConsoleText(Messages, key);
  return text.empty() ? ConsoleText(Messages, "MSG_None") : text;
}

// A name with its address; echomail's names carry none (its address is zero).
std::string NameAndAddress(const std::string& name, const TFidoAddr& address) {
  return address == TFidoAddr{} ? name : name + ", " + AddrToStr(address);
}

// Columns as wide as their widest text (the headings in the current
// language among them): name and type on the left, the counts on the right.
int ListAreas(TAreaList& areas, std::ostream& out) {
  std::vector<std::array<std::string, 4>> rows{{ConsoleText(Messages, "MSG_ColArea"),
                                                ConsoleText(Messages, "MSG_ColType"),
                                                ConsoleText(Messages, "MSG_ColMessages"),
                                                ConsoleText(Messages, "MSG_ColUnread")}};
  for (int i = 0; i < areas.Count(); ++i) {
    const TArea& area = *areas.Item(i);
    if (area.Type() == AreaType::Separator) continue;
    rows.push_back({Utf8Name(area), AreaTypeName(area.Type()), std::to_string(area.Count()),
                    std::to_string(area.Counters().UnreadCount)});
  }
  std::array<size_t, 4> widths{};
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
  for (const auto& row : rows)
    out << Padded(row[0], widths[0], false) << "  " << Padded(row[1], widths[1], false) << "  "
        << Padded(row[2], widths[2], true) << "  " << Padded(row[3], widths[3], true) << "\n";
  return ExitDone;
}

// The first unread message, else the last one.
int DefaultMessage(const TArea& area) {
  for (int i = 0; i < area.Count(); ++i)
    if (area.GetEntry(i).Has(MailStatus::Unread)) return i;
  return area.Count() - 1;
}

void PrintMessage(const TArea& area, int index, std::ostream& out) {
  std::unique_ptr<TMail> mail = area.ReadMessage(index);
  TMailHeader& h = mail->Header;
  if (h.Charset == meUnspecified) h.Charset = static_cast<uint8_t>(area.Settings().DefaultEncoding);
  auto decoded = [&](std::string_view bytes) { return Printable(DecodeCharset(bytes, h.Charset)); };
  const std::pair<const char*, std::string> fields[] = {
      {"MSG_Area", Utf8Name(area) + " " +
                       ConsoleText(Messages, "MSG_Position", {std::to_string(index + 1), std::to_string(area.Count())})},
      {"MSG_From", NameAndAddress(decoded(mail->StoredFromName()), h.OrigAddr)},
      {"MSG_To", NameAndAddress(decoded(mail->StoredToName()), h.DestAddr)},
      {"MSG_Subject", decoded(mail->StoredSubject())},
      {"MSG_Written", DateText(h.DateWritten, h.Has(MailStatus::WrittenUtc))},
      {"MSG_Arrived", DateText(h.DateArrived, h.Has(MailStatus::ArrivedUtc))},
      {"MSG_Charset", Utf16ToUtf8(CharsetDisplayName(h.Charset))},
      {"MSG_Status", StatusText(h.Status)}};
  // The values start in one column, two blanks after the longest label.
  std::vector<std::string> labels;
  size_t width = 0;
  for (const auto& field : fields) width = std::max(width, Width(labels.emplace_back(ConsoleText(Messages, field.first))));
  for (size_t i = 0; i < labels.size(); ++i) out << Padded(labels[i], width + 2, false) << fields[i].second << "\n";
  out << "\n";
  for (std::u16string line : mail->TextLines(false)) {
    if (!line.empty() && line.front() == u'\x01') line.front() = u'@';
    out << Printable(line) << "\n";
  }
}

bool ParseNumber(const std::string& text, int& number) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  return ec == std::errc() && end == text.data() + text.size() && number >= 1;
}

// The words without "--keep-unread".
std::vector<std::string> WithoutKeepUnread(std::vector<std::string> words) {
  std::erase(words, "--keep-unread");
  return words;
}

// The area `name` names as the list prints it (UTF-8) or as it is stored
// (8-bit bytes); said on `err` when there is none.
TArea* FindArea(TAreaList& areas, const std::string& name, std::ostream& err) {
  TArea* area = AreaByCommandName(areas, name);
  if (!area) ErrorLine(err, ConsoleText(Messages, "MSG_NoSuchArea", {name}));
  return area;
}

// Marks every message of the area read, as the main window's catch-up does.
int CatchUpArea(TAreaList& areas, const std::string& name, std::ostream& out, std::ostream& err) {
  TArea* area = FindArea(areas, name, err);
  if (!area) return ExitFailed;
  switch (CatchUpForScripts(*area, CatchUpDeadline)) {
    case TCatchUpResult::OpenFailed:
      ErrorLine(err, ConsoleText(Messages, "MSG_Unreadable", {Utf8Name(*area)}));
      return ExitFailed;
    case TCatchUpResult::Locked:
      ErrorLine(err, ConsoleText(Messages, "MSG_AreaBusy", {Utf8Name(*area)}));
      return ExitFailed;
    case TCatchUpResult::Done:
      break;
  }
  out << ConsoleText(Messages, "MSG_CaughtUp", {Utf8Name(*area), std::to_string(area->Count())}) << "\n";
  return ExitDone;
}

// Shows the message and marks it read unless `keepUnread`; the words read
// right (AreaUsageError).
int ReadMessage(TAreaList& areas, const std::vector<std::string>& args, bool keepUnread, std::ostream& out,
                std::ostream& err) {
  int number = 0;
  if (args.size() == 3) ParseNumber(args[2], number);
  TArea* area = FindArea(areas, args[1], err);
  if (!area) return ExitFailed;
  TOpenArea open(*area);
  if (!open) {
    ErrorLine(err, ConsoleText(Messages, "MSG_Unreadable", {Utf8Name(*area)}));
    return ExitFailed;
  }
  if (area->Count() == 0) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NoMessages", {Utf8Name(*area)}));
    return ExitFailed;
  }
  if (number > area->Count()) {
    ErrorLine(err, ConsoleText(Messages, "MSG_TooFewMessages",
                               {Utf8Name(*area), std::to_string(area->Count()), std::to_string(number)}));
    return ExitFailed;
  }
  const int index = number > 0 ? number - 1 : DefaultMessage(*area);
  PrintMessage(*area, index, out);
  if (!keepUnread && area->GetEntry(index).Has(MailStatus::Unread)) {
    area->ChangeFlags(index, MailStatus::Unread, TFlagOp::Clear);
    area->SaveIndex();
  }
  return ExitDone;
}
}  // namespace

TArea* AreaByCommandName(TAreaList& areas, const std::string& name) {
  TArea* area = areas.FindByListName(Utf8ToUtf16(name));
  return area ? area : areas.FindByName(name);
}

std::optional<int> AreaUsageError(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() == 1 && args[0] == "list") return std::nullopt;
  if (args.size() == 2 && args[0] == "catchup") return std::nullopt;
  const std::vector<std::string> words = WithoutKeepUnread(args);
  if ((words.size() == 2 || words.size() == 3) && words[0] == "read") {
    int number = 0;
    if (words.size() == 2 || ParseNumber(words[2], number)) return std::nullopt;
    ErrorLine(err, ConsoleText(Messages, "MSG_NotANumber", {words[2]}));
    return ExitUsage;
  }
  ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
  return ExitUsage;
}

int RunAreaCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                   std::ostream& err) {
  if (const std::optional<int> usage = AreaUsageError(args, err)) return *usage;
  if (args[0] == "list") return ListAreas(model.Areas(), out);
  if (args[0] == "catchup") return CatchUpArea(model.Areas(), args[1], out, err);
  const std::vector<std::string> words = WithoutKeepUnread(args);
  return ReadMessage(model.Areas(), words, words.size() != args.size(), out, err);
}

#include "app/AreaCommands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iomanip>
#include <ostream>

#include "app/SettingsModel.h"
#include "core/TextHelpers.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/Charset.h"

namespace {
constexpr int ExitDone = 0, ExitFailed = 1, ExitUsage = 2;

std::string Utf8Name(const TArea& area) { return Utf16ToUtf8(TAreaList::ListName(area.Name())); }

// Text from a message for a terminal: control characters other than tab in
// caret notation, so that no escape sequence of a message reaches it.
std::string Printable(std::u16string_view text) {
  std::u16string shown;
  for (char16_t c : text) {
    if ((c < 0x20 && c != u'\t') || c == 0x7F) {
      shown += u'^';
      shown += static_cast<char16_t>(c ^ 0x40);
    } else {
      shown += c;
    }
  }
  return Utf16ToUtf8(shown);
}

std::string DateText(uint32_t seconds, bool utc) {
  if (seconds == 0) return "-";
  TMsgDateTime t = UnixToDateTime(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second);
  return std::string(text) + (utc ? " UTC" : "");
}

std::string StatusText(uint16_t status) {
  static const std::pair<uint16_t, const char*> Flags[] = {
      {MailStatus::Unread, "Unread"}, {MailStatus::ToUser, "ToUser"},     {MailStatus::Own, "Own"},
      {MailStatus::Unsent, "Unsent"}, {MailStatus::Sent, "Sent"},         {MailStatus::Hold, "Hold"},
      {MailStatus::Crash, "Crash"},   {MailStatus::Marked, "Marked"},     {MailStatus::Imported, "Imported"},
      {MailStatus::Deleted, "Deleted"}, {MailStatus::FileAttached, "FileAttached"},
      {MailStatus::FileRequest, "FileRequest"}};
  std::string text;
  for (const auto& [flag, name] : Flags)
    if (status & flag) text += (text.empty() ? "" : " ") + std::string(name);
  return text.empty() ? "-" : text;
}

int ListAreas(TAreaList& areas, std::ostream& out) {
  size_t width = 4;
  for (int i = 0; i < areas.Count(); ++i) width = std::max(width, Utf8Name(*areas.Item(i)).size());
  out << std::left << std::setw(static_cast<int>(width)) << "AREA" << "  " << std::setw(10) << "TYPE" << std::right
      << std::setw(9) << "MESSAGES" << std::setw(8) << "UNREAD" << "\n";
  for (int i = 0; i < areas.Count(); ++i) {
    const TArea& area = *areas.Item(i);
    if (area.Type() == AreaType::Separator) continue;
    out << std::left << std::setw(static_cast<int>(width)) << Utf8Name(area) << "  " << std::setw(10)
        << AreaTypeName(area.Type()) << std::right << std::setw(9) << area.Count() << std::setw(8)
        << area.Counters().UnreadCount << "\n";
  }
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
  out << "Area:     " << Utf8Name(area) << " (message " << index + 1 << " of " << area.Count() << ")\n"
      << "From:     " << decoded(mail->StoredFromName()) << ", " << AddrToStr(h.OrigAddr) << "\n"
      << "To:       " << decoded(mail->StoredToName()) << ", " << AddrToStr(h.DestAddr) << "\n"
      << "Subject:  " << decoded(mail->StoredSubject()) << "\n"
      << "Written:  " << DateText(h.DateWritten, h.Has(MailStatus::WrittenUtc)) << "\n"
      << "Arrived:  " << DateText(h.DateArrived, h.Has(MailStatus::ArrivedUtc)) << "\n"
      << "Charset:  " << Utf16ToUtf8(CharsetDisplayName(h.Charset)) << "\n"
      << "Status:   " << StatusText(h.Status) << "\n\n";
  for (std::u16string line : mail->TextLines(false)) {
    if (!line.empty() && line.front() == u'\x01') line.front() = u'@';
    out << Printable(line) << "\n";
  }
}

bool ParseNumber(const std::string& text, int& number) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  return ec == std::errc() && end == text.data() + text.size() && number >= 1;
}

int ReadMessage(TAreaList& areas, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  int number = 0;
  if (args.size() == 3 && !ParseNumber(args[2], number)) {
    err << "harbinet: area read: \"" << args[2] << "\" is not a message number (1, 2, ...)\n";
    return ExitUsage;
  }
  // The name as the list prints it, else the bytes the area has stored.
  TArea* area = areas.FindByListName(Utf8ToUtf16(args[1]));
  if (!area) area = areas.FindByName(args[1]);
  if (!area) {
    err << "harbinet: there is no area \"" << args[1] << "\"; see harbinet area list\n";
    return ExitFailed;
  }
  TOpenArea open(*area);
  if (!open) {
    err << "harbinet: the area " << Utf8Name(*area) << " cannot be read\n";
    return ExitFailed;
  }
  if (area->Count() == 0) {
    err << "harbinet: the area " << Utf8Name(*area) << " has no messages\n";
    return ExitFailed;
  }
  if (number > area->Count()) {
    err << "harbinet: the area " << Utf8Name(*area) << " has " << area->Count() << " messages, not " << number
        << "\n";
    return ExitFailed;
  }
  PrintMessage(*area, number > 0 ? number - 1 : DefaultMessage(*area), out);
  return ExitDone;
}
}  // namespace

int RunAreaCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                   std::ostream& err) {
  if (args.size() == 1 && args[0] == "list") return ListAreas(model.Areas(), out);
  if ((args.size() == 2 || args.size() == 3) && args[0] == "read") return ReadMessage(model.Areas(), args, out, err);
  err << "harbinet: usage: harbinet area list | harbinet area read AREA [N]\n";
  return ExitUsage;
}

#include "msgbase/model/MailExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/AtomicFile.h"
#include "core/LittleEndian.h"
#include "core/TextHelpers.h"
#include "msgbase/model/MessageLines.h"

namespace {

const std::string Frame(78, '*');
constexpr size_t QuoteSearchWidth = 40;
constexpr size_t LineWidth = 78;

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool ReplaceFile(const std::filesystem::path& file, std::string_view data) {
  try {
    WriteFileAtomically(file, data);
    return true;
  } catch (const EHarbinet&) {
    return false;
  }
}

bool AppendToFile(const std::filesystem::path& file, std::string_view data) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

void PutPadded(uint8_t* out, std::string_view s, size_t size) {
  std::memcpy(out, s.data(), std::min(s.size(), size - 1));
}

std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

std::string DatePart(std::string_view part) {
  return part.find('\0') == std::string_view::npos ? std::string(part) : std::string("ung\xFCltig");
}

// The quote prefix of a line: up to the first ">" within its first 40
// characters, extended over the ">" and blanks that follow.
size_t QuotePrefixLength(std::string_view line) {
  if (line.starts_with('\x01')) return 0;
  size_t gt = line.substr(0, QuoteSearchWidth).find('>');
  if (gt == std::string_view::npos) return 0;
  size_t end = gt + 1;
  while (end < line.size() && (line[end] == '>' || line[end] == ' ')) ++end;
  return end;
}

void AppendWrapped(std::string& out, const std::string& line) {
  size_t prefixLength = QuotePrefixLength(line);
  std::string prefix = line.substr(0, prefixLength);
  std::string rest = line.substr(prefixLength);
  size_t width = LineWidth - prefixLength;
  do {
    size_t before = rest.size();
    std::string head;
    CutAtWord(rest, width, head);
    out += prefix + head + "\n";
    if (rest.size() >= before) break;
  } while (!rest.empty());
}

bool Wanted(std::string_view line, const TTextExportOptions& o) {
  if (line.starts_with('\x01')) return o.WithKludges;
  if (line.starts_with(AreaPrefix)) return o.WithAreaLine;
  if (line.starts_with(SeenByPrefix)) return o.WithSeenBy;
  return true;
}

}  // namespace

bool ToStoredMsgFile(const TMail& mail, const std::filesystem::path& file) {
  const TMailHeader& h = mail.Header;
  uint8_t head[StoredMsgHeaderSize] = {};
  PutPadded(head + 0, h.FromName.View(), 36);
  PutPadded(head + 36, h.ToName.View(), 36);
  PutPadded(head + 72, h.Subject.View(), 72);
  std::memcpy(head + 144, mail.DateField().data(), PackedDateSize);
  PutLE16(head + 166, h.DestAddr.Node);
  PutLE16(head + 168, h.OrigAddr.Node);
  PutLE16(head + 172, h.OrigAddr.Net);
  PutLE16(head + 174, h.DestAddr.Net);
  PutLE16(head + 176, h.DestAddr.Zone);
  PutLE16(head + 178, h.OrigAddr.Zone);
  PutLE16(head + 180, h.DestAddr.Point);
  PutLE16(head + 182, h.OrigAddr.Point);
  PutLE16(head + 186, mail.Attribute());
  std::string data(reinterpret_cast<const char*>(head), sizeof head);
  data += mail.TextBytes();
  return ReplaceFile(file, data);
}

std::string ExportTextBlock(const TMail& mail, const TTextExportOptions& options) {
  const TMailHeader& h = mail.Header;
  std::string out = Frame + "\n";
  out += Cut("*      Area: " + h.AreaTag.Str(), 64) + "\n";
  out += Cut("*   Betreff: " + h.Subject.Str(), 84) + "\n";
  out += Cut("*  Absender: " + h.FromName.Str(), 48) + "(" + AddrToStr(h.OrigAddr) + ")\n";
  out += Cut("* Empf\xE4nger: " + h.ToName.Str(), 48) + "(" + AddrToStr(h.DestAddr) + ")\n";
  out += "*     Datum: " + DatePart(mail.DateField().substr(0, 9)) + "\n";
  out += "*      Zeit: " + DatePart(mail.DateField().substr(11, 8)) + "\n";
  out += Frame + "\n";
  for (const TMessageLine& line : SplitCrLines(mail.Text())) {
    if (Wanted(line.Text, options)) AppendWrapped(out, OemToAnsiStr(line.Text));
  }
  out += Frame + "\n\n\n\n";
  return out;
}

bool ExportText(const TMail& mail, const std::filesystem::path& file, const TTextExportOptions& options) {
  std::string block = ExportTextBlock(mail, options);
  return options.Append ? AppendToFile(file, block) : ReplaceFile(file, block);
}

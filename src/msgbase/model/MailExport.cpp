/*
 * Writes one message to disk either as an FTS-0001 .MSG file or as a framed plain-text block. For
 * a .MSG file, header fields and the stored date field are copied into a zeroed 190-byte header,
 * followed by the stored text bytes. For a text export, ExportLines are joined and written as
 * UTF-8. Replacing goes through WriteFileAtomically and appending goes through a descriptor that
 * is synced; each failure becomes a false result.
 */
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
#include "msgbase/text/Charset.h"

namespace {

constexpr size_t QuoteSearchWidth = 40;
constexpr size_t LineWidth = 78;

// Loops because write may accept only part of the data; EINTR retries, and any other error gives
// false.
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
  // An EHarbinet from the atomic write becomes false; other exceptions pass through.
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
  // close runs even when a write or fsync failed, so the descriptor is not left open.
  return ::close(fd) == 0 && ok;
}

void PutPadded(uint8_t* out, std::string_view s, size_t size) {
  // At most size - 1 bytes are copied into the zeroed header, so each field keeps a NUL at its
  // end: a 40-byte name puts 35 bytes into its 36.
  std::memcpy(out, s.data(), std::min(s.size(), size - 1));
}

std::u16string DatePart(std::string_view part, const TExportLabels& labels) {
  // A NUL inside the date or time part means there is no readable text there, so the Invalid label
  // is shown instead.
  return part.find('\0') == std::string_view::npos ? Utf8ToUtf16(part) : labels.Invalid;
}

// The quote prefix of a line: up to the first ">" within its first 40
// characters, extended over the ">" and blanks that follow.
size_t QuotePrefixLength(std::u16string_view line) {
  // Kludge lines get no quote prefix, so Wanted still sees their leading ^A.
  if (line.starts_with(u'\x01')) return 0;
  size_t gt = line.substr(0, QuoteSearchWidth).find(u'>');
  if (gt == std::u16string_view::npos) return 0;
  // For "MB> > text", the '>' at index 2 is followed by " > ", so the prefix is "MB> > " with
  // length 6.
  size_t end = gt + 1;
  while (end < line.size() && (line[end] == u'>' || line[end] == u' ')) ++end;
  return end;
}

// The filter looks at the text after the quote prefix.
bool Wanted(std::u16string_view text, const TTextExportOptions& o) {
  if (text.starts_with(u'\x01')) return o.WithKludges;
  if (text.starts_with(u"AREA:")) return o.WithAreaLine;
  if (text.starts_with(u"SEEN-BY:")) return o.WithSeenBy;
  return true;
}

void AppendWrapped(std::vector<TExportLine>& out, const std::u16string& line, size_t width) {
  // Capping the prefix at width - 1 keeps width - prefixLength at least 1, so each piece has room
  // for text.
  size_t prefixLength = std::min(QuotePrefixLength(line), width - 1);
  std::u16string prefix = line.substr(0, prefixLength);
  std::u16string rest = line.substr(prefixLength);
  // A line that is empty after its prefix, such as ">", becomes one empty export line, and the
  // prefix is dropped.
  if (rest.empty()) {
    out.push_back({});
    return;
  }
  while (!rest.empty()) {
    size_t before = rest.size();
    std::u16string head;
    CutAtWord(rest, width - prefixLength, head);
    out.push_back({prefix + head, false});
    // Stops when CutAtWord takes nothing from rest, so a cut that makes no progress cannot loop
    // forever.
    if (rest.size() >= before) break;
  }
}

}  // namespace

bool ToStoredMsgFile(const TMail& mail, const std::filesystem::path& file) {
  const TMailHeader& h = mail.Header;
  uint8_t head[StoredMsgHeaderSize] = {};
  PutPadded(head + 0, h.FromName.View(), 36);
  PutPadded(head + 36, h.ToName.View(), 36);
  PutPadded(head + 72, h.Subject.View(), 72);
  // The 20 date bytes are copied as stored; header bytes not written here stay zero.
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

std::vector<TExportLine> ExportLines(const TMail& mail, const TTextExportOptions& options, size_t width,
                                     const TExportLabels& l) {
  const TMailHeader& h = mail.Header;
  auto decoded = [&](std::string_view bytes) { return DecodeCharset(bytes, h.Charset); };
  auto address = [](const TFidoAddr& a) { return u"(" + Utf8ToUtf16(AddrToStr(a)) + u")"; };
  const std::u16string frame(LineWidth, u'*');
  std::vector<TExportLine> out{
      {frame, true},
      {u"* " + l.Area + u": " + decoded(h.AreaTag.View()), true},
      {u"* " + l.Subject + u": " + decoded(h.Subject.View()), true},
      {u"* " + l.Sender + u": " + decoded(h.FromName.View()) + address(h.OrigAddr), true},
      {u"* " + l.Receiver + u": " + decoded(h.ToName.View()) + address(h.DestAddr), true},
      {u"* " + l.Date + u": " + DatePart(mail.DateField().substr(0, 9), l), true},
      {u"* " + l.Time + u": " + DatePart(mail.DateField().substr(11, 8), l), true},
      {frame, true},
  };
  for (const TMessageLine& line : SplitCrLines(mail.Text())) {
    std::u16string text = decoded(line.Text);
    // The filter sees the text after any quote prefix, so a quoted "> SEEN-BY:" line is filtered
    // like a SEEN-BY line.
    if (Wanted(std::u16string_view(text).substr(QuotePrefixLength(text)), options)) AppendWrapped(out, text, width);
  }
  out.push_back({frame, false});
  return out;
}

std::string ExportTextBlock(const TMail& mail, const TTextExportOptions& options, const TExportLabels& labels) {
  std::u16string text;
  for (const TExportLine& line : ExportLines(mail, options, LineWidth, labels)) text += line.Text + u"\n";
  return Utf16ToUtf8(text + u"\n\n\n");
}

bool ExportText(const TMail& mail, const std::filesystem::path& file, const TTextExportOptions& options,
                const TExportLabels& labels) {
  std::string block = ExportTextBlock(mail, options, labels);
  return options.Append ? AppendToFile(file, block) : ReplaceFile(file, block);
}

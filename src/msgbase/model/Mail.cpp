/*
 * Reads messages held as packed-message bytes. The constructor finds the NULs that end the two
 * names and the subject, and every accessor slices the stored bytes by those offsets. Kludge
 * values are found by searching the text for ^A plus the name at a line start, and MSGID/REPLY
 * serials become 32-bit keys. The written date is parsed from the 20-byte date field on first use
 * and cached in mutable members, and text, names and macro values are decoded from the header's
 * Charset.
 */
#include "msgbase/model/Mail.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/Crc32.h"
#include "core/LittleEndian.h"
#include "core/TextHelpers.h"
#include "msgbase/model/Macros.h"
#include "msgbase/model/MessageLines.h"
#include "msgbase/text/Charset.h"

namespace {

constexpr std::array<std::string_view, 12> MonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Throws instead of returning npos, so callers never get an offset past the bytes.
size_t FindNul(std::string_view bytes, size_t from) {
  size_t nul = bytes.find('\0', from);
  if (nul == std::string_view::npos) {
    throw EBrokenMessage("Message of " + std::to_string(bytes.size()) +
                         " bytes ends inside its names or subject");
  }
  return nul;
}

// A name or subject shortened to `limit` bytes with "..." in place of the rest.
std::string ShortenBytes(std::string_view s, size_t limit, bool utf8) {
  // For limit 35, a 40-byte name is cut to 32 bytes by CutBytes, with utf8 passed on, and "..."
  // fills the last 3 bytes.
  if (s.size() <= limit) return std::string(s);
  return std::string(CutBytes(s, limit - 3, utf8)) + "...";
}

std::string FirstWordOf(std::string_view s) {
  std::string rest(s), word;
  ExtractWord(rest, word);
  return word;
}

// A number of ASCII digits, after optional leading blanks.
std::optional<int> ReadNumber(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  // Empty or all-blank input gives nullopt, and so does any non-digit after the leading blanks,
  // trailing blanks included: " 1" reads as 1, but "1 " gives nothing.
  if (s.empty()) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The match ignores case but needs the exact length, so "jan" gives 1 and "Janu" gives nothing.
std::optional<int> MonthNumber(std::string_view name) {
  for (size_t i = 0; i < MonthNames.size(); ++i) {
    std::string_view m = MonthNames[i];
    bool same = name.size() == m.size();
    for (size_t k = 0; same && k < m.size(); ++k) {
      same = std::tolower(static_cast<unsigned char>(name[k])) == std::tolower(static_cast<unsigned char>(m[k]));
    }
    if (same) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

}  // namespace

uint32_t SerialKey(std::string_view serial) {
  std::string_view trimmed = TrimBlanks(serial);
  // Exactly eight hex digits, such as "1A2B3C4D", are read as the number 0x1A2B3C4D; "ABC" or nine
  // digits fall through to the CRC-32 of the trimmed text.
  bool hex = trimmed.size() == 8;
  for (size_t i = 0; hex && i < trimmed.size(); ++i) hex = std::isxdigit(static_cast<unsigned char>(trimmed[i]));
  if (hex) return static_cast<uint32_t>(std::stoul(std::string(trimmed), nullptr, 16));
  return StrCrc32(trimmed);
}

TPackedLayout PackedLayout(std::string_view bytes) {
  // The attribute word (offset 10) and the date field (offsets 14 to 33) both lie before offset
  // 34, so this check keeps Attribute and DateField inside the bytes.
  if (bytes.size() < PackedNamesOffset) {
    throw EBrokenMessage("Message of " + std::to_string(bytes.size()) +
                         " bytes is shorter than the packed message header");
  }
  if (bytes.size() > UINT32_MAX) throw EBrokenMessage("Message too long");
  TPackedLayout layout;
  // Each search starts after the previous NUL, so the fields must come in order (receiver, sender,
  // subject); TextOffset lands just past the subject's NUL.
  layout.ToNameEnd = FindNul(bytes, PackedNamesOffset);
  layout.FromNameEnd = FindNul(bytes, layout.ToNameEnd + 1);
  layout.TextOffset = FindNul(bytes, layout.FromNameEnd + 1) + 1;
  if (layout.TextOffset > UINT16_MAX) throw EBrokenMessage("Message names and subject too long");
  return layout;
}

std::string_view PackedText(std::string_view bytes, const TPackedLayout& layout) {
  const std::string_view text = bytes.substr(layout.TextOffset);
  // With no NUL in the text, find gives npos and substr keeps the rest of the bytes.
  return text.substr(0, text.find('\0'));
}

TMail::TMail(std::string_view bytes, const TMailHeader& header) : bytes_(bytes) {
  const TPackedLayout layout = PackedLayout(bytes_);
  toNameEnd_ = layout.ToNameEnd;
  fromNameEnd_ = layout.FromNameEnd;
  Header = header;
  Header.BodyPos = 0;
  Header.Status = 0;
  Header.TextOffset = static_cast<uint16_t>(layout.TextOffset);
  Header.BodyLength = static_cast<uint32_t>(bytes_.size());
  textOffset_ = layout.TextOffset;
}

std::string_view TMail::Text() const { return PackedText(bytes_, {toNameEnd_, fromNameEnd_, textOffset_}); }

std::string_view TMail::TextBytes() const { return std::string_view(bytes_).substr(textOffset_); }

std::string_view TMail::DateField() const {
  return std::string_view(bytes_).substr(PackedDateOffset, PackedDateSize);
}

uint16_t TMail::Attribute() const {
  return GetLE16(reinterpret_cast<const uint8_t*>(bytes_.data()) + PackedAttributeOffset);
}

std::string_view TMail::StoredToName() const {
  return std::string_view(bytes_).substr(PackedNamesOffset, toNameEnd_ - PackedNamesOffset);
}

std::string_view TMail::StoredFromName() const {
  return std::string_view(bytes_).substr(toNameEnd_ + 1, fromNameEnd_ - toNameEnd_ - 1);
}

std::string_view TMail::StoredSubject() const {
  // The subject runs from after the sender's NUL up to its own NUL at TextOffset - 1, which is why
  // 2 is subtracted.
  return std::string_view(bytes_).substr(fromNameEnd_ + 1, textOffset_ - fromNameEnd_ - 2);
}

bool TMail::IsEchomail() const { return Text().starts_with(AreaPrefix); }

std::string TMail::FirstTextLine() const {
  std::vector<TMessageLine> lines = SplitCrLines(Text());
  return lines.empty() ? std::string() : std::string(lines.front().Text);
}

std::string TMail::GetKludgeValue(std::string_view name, std::string_view def) const {
  return TextKludgeValue(Text(), name, def);
}

uint8_t TMail::CharsetFromKludges() const { return TextCharset(Text()); }

std::string TextKludgeValue(std::string_view text, std::string_view name, std::string_view def) {
  // Looks at the places where ^A and the name stand instead of at every line
  // (this runs several times for every message tossed), taking those at the
  // start of a line as SplitCrLines cuts them: at the start of the text or
  // after a CR, a LF after the CR belonging to the line end.
  const std::string pattern = '\x01' + std::string(name);
  for (size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + 1)) {
    bool lineStart = at == 0 || text[at - 1] == '\r' || (at >= 2 && text[at - 1] == '\n' && text[at - 2] == '\r');
    if (!lineStart) continue;
    // The kludge line ends at the next CR or at the end of the text; min turns npos into
    // text.size().
    std::string_view t = text.substr(at, std::min(text.find('\r', at), text.size()) - at);
    // t still begins with ^A, so index name.size() + 1 is the character after the name; for REPLY,
    // "^AREPLYTO: x" has 'T' there and is skipped.
    if (t.size() > name.size() + 1) {
      unsigned char next = static_cast<unsigned char>(t[name.size() + 1]);
      if (next != ':' && next > ' ') continue;
    }
    return GetKludge(t, name, def);
  }
  return std::string(def);
}

uint8_t TextCharset(std::string_view text) {
  // CHRS is looked at first, and CHARSET only when CHRS is missing or empty; only the first word
  // is used, so "CP866 2" is looked up as "CP866".
  std::string value = TextKludgeValue(text, "CHRS", "");
  if (value.empty()) value = TextKludgeValue(text, "CHARSET", "");
  if (value.empty()) return meUnspecified;
  return CharsetByName(FirstWordOf(value));
}

void TMail::ParseIds() {
  // Both kludges read "origin serial", so the second parameter is the serial; a missing kludge
  // gives key 0.
  auto keyOf = [this](std::string_view kludge) -> uint32_t {
    std::string value = GetKludgeValue(kludge, "");
    if (value.empty()) return 0;
    std::string origin, serial;
    ExtractParam(value, origin);
    ExtractParam(value, serial);
    return SerialKey(serial);
  };
  Header.MsgIdKey = keyOf("MSGID");
  Header.ReplyKey = keyOf("REPLY");
}

const TMsgDateTime& TMail::ParseDateWritten() const {
  // The result is cached even when parsing fails, so a broken field is parsed only once; dateUtc_
  // and dateWritten_ are reset before any early return.
  if (dateParsed_) return dateWritten_;
  dateParsed_ = true;
  dateUtc_ = false;
  dateWritten_ = {};
  // A field with a single blank between year and time, as in "01 Jan 99 12:34:56", has a digit at
  // index 10; doubling the blank at index 9 moves the time to index 11, where the two-blank form
  // has it.
  std::string d(DateField().substr(0, 19));
  if (std::isdigit(static_cast<unsigned char>(d[10]))) {
    d.insert(9, 1, d[9]);
    d.resize(19);
  }
  TMsgDateTime t;
  std::optional<int> day = ReadNumber(d.substr(0, 2));
  std::optional<int> year = ReadNumber(d.substr(7, 2));
  std::optional<int> month = MonthNumber(d.substr(3, 3));
  if (!day || !year || !month) return dateWritten_;
  t.Day = *day;
  t.Month = *month;
  // Two-digit years: 99 gives 1999, and 05 gives 1905, which is below 1960 and so becomes 2005.
  t.Year = *year + 1900;
  if (t.Year < 1960) t.Year += 100;
  std::optional<int> hour = ReadNumber(d.substr(11, 2));
  std::optional<int> minute = ReadNumber(d.substr(14, 2));
  // Without a readable hour and minute the time keeps t's initial values; unreadable seconds
  // become 0.
  if (hour && minute) {
    t.Hour = *hour;
    t.Minute = *minute;
    t.Second = ReadNumber(d.substr(17, 2)).value_or(0);
  }
  if (!IsValidDateTime(t)) return dateWritten_;
  std::optional<int> offset = TzOffset();
  // The offset is in minutes and is subtracted to reach UTC: 12:00 with offset +120 becomes 10:00.
  dateWritten_ = offset ? AddMinutes(t, -*offset) : t;
  dateUtc_ = offset.has_value();
  return dateWritten_;
}

bool TMail::DateWrittenUtc() const {
  ParseDateWritten();
  return dateUtc_;
}

std::optional<int> TMail::TzOffset() const { return ParseTzutc(GetKludgeValue("TZUTC", "")); }

// When several lines start with the origin prefix, the last one wins.
std::string TMail::OriginText() const {
  std::string_view origin;
  bool found = false;
  for (const TMessageLine& line : SplitCrLines(Text())) {
    if (line.Text.starts_with(OriginPrefix)) {
      origin = line.Text.substr(OriginPrefix.size());
      found = true;
    }
  }
  return found ? std::string(origin) : std::string();
}

// Kludge and SEEN-BY lines are dropped, and empty lines are skipped until some text has been kept,
// so leading blank lines vanish; each kept line keeps its own line end.
std::string TMail::PlainText() const {
  std::string out;
  for (const TMessageLine& line : SplitCrLines(Text())) {
    if (line.Text.starts_with('\x01') || line.Text.starts_with(SeenByPrefix)) continue;
    if (out.empty() && line.Text.empty()) continue;
    out += line.Text;
    out += line.End;
  }
  return out;
}

std::vector<std::u16string> TMail::TextLines(bool strip) const {
  std::vector<std::u16string> out;
  std::vector<std::string_view> lines = SplitAnyLines(Text());
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    if (strip) {
      // Only the first line is checked for a TO: or AREA: prefix; such a line later in the text is
      // kept.
      if (i == 0 && (l.starts_with(ToPrefix) || l.starts_with(AreaPrefix))) continue;
      if (l.starts_with('\x01') || l.starts_with(OriginPrefix) || l.starts_with(TearPrefix) ||
          l.starts_with(SeenByPrefix)) {
        continue;
      }
    }
    out.push_back(DecodeCharset(l, Header.Charset));
  }
  return out;
}

void TMail::RefreshNames() {
  bool utf8 = Header.Charset == meUTF8;
  Header.ToName.Assign(ShortenBytes(StoredToName(), 35, utf8));
  Header.FromName.Assign(ShortenBytes(StoredFromName(), 35, utf8));
  Header.Subject.Assign(ShortenBytes(StoredSubject(), 71, utf8));
}

std::u16string TMail::ExpandMacros(std::u16string_view templateText) const {
  const TMailHeader& h = Header;
  auto decode = [&h](std::string_view bytes) { return DecodeCharset(bytes, h.Charset); };
  TMsgDateTime written = UnixToDateTime(h.DateWritten);
  TMsgDateTime arrived = UnixToDateTime(h.DateArrived);
  std::u16string origAddr = Utf8ToUtf16(AddrToStr(h.OrigAddr));
  std::u16string destAddr = Utf8ToUtf16(AddrToStr(h.DestAddr));
  std::u16string destName = decode(h.ToName.View()), origName = decode(h.FromName.View());
  std::u16string subject = decode(h.Subject.View()), area = decode(h.AreaTag.View());
  std::u16string destFirst = FirstWord(destName), origFirst = FirstWord(origName);
  std::u16string sendDate = ShortDateText(written), sendTime = TimeText(written);
  // ExpandMacroList takes the first name that matches, so the long names come before the
  // two-letter ones: "%area" must win over "%ar", and "%subject" over "%su".
  return ExpandMacroList(templateText, {
      {u"%origaddr", origAddr},
      {u"%destaddr", destAddr},
      {u"%destname", destName},
      {u"%origname", origName},
      {u"%subject", subject},
      {u"%area", area},
      {u"%destfirst", destFirst},
      {u"%origfirst", origFirst},
      {u"%senddate", sendDate},
      {u"%sendtime", sendTime},
      {u"%sendday", DayNameText(written)},
      {u"%tossdate", ShortDateText(arrived)},
      {u"%tosstime", TimeText(arrived)},
      {u"%tossday", DayNameText(arrived)},
      {u"%oa", origAddr},
      {u"%da", destAddr},
      {u"%dn", destName},
      {u"%on", origName},
      {u"%su", subject},
      {u"%ar", area},
      {u"%df", destFirst},
      {u"%of", origFirst},
      {u"%dt", sendDate},
      {u"%ti", sendTime},
  });
}

// The first word of REPLYTO is read by StrToAddr into a copy of the sender's address, and the
// trimmed rest becomes the name; an empty or missing REPLYTO gives the sender.
std::pair<TFidoAddr, std::string> TMail::ReplyTarget() const {
  std::string value = GetKludgeValue("REPLYTO", "");
  if (value.empty()) return {Header.OrigAddr, Header.FromName.Str()};
  std::string word;
  ExtractWord(value, word);
  TFidoAddr addr = Header.OrigAddr;
  StrToAddr(word, addr);
  return {addr, std::string(TrimBlanks(value))};
}

#include "msgbase/model/HBMail.h"

#include <array>
#include <cstdio>

#include "core/LittleEndian.h"
#include "core/TextHelpers.h"
#include "core/Version.h"
#include "msgbase/model/Macros.h"
#include "msgbase/model/MessageLines.h"
#include "msgbase/model/MsgSerial.h"
#include "msgbase/text/Charset.h"

namespace {

constexpr std::array<const char*, 12> MonthAbbreviations{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string DateFieldText(const TMsgDateTime& t) {
  char buf[PackedDateSize + 8];
  std::snprintf(buf, sizeof buf, "%02d %s %02d  %02d:%02d:%02d", t.Day % 100,
                MonthAbbreviations[(t.Month + 11) % 12], t.Year % 100, t.Hour % 100, t.Minute % 100,
                t.Second % 100);
  std::string field(buf);
  field.resize(PackedDateSize, '\0');
  return field;
}

std::string BossText(TFidoAddr a) {
  a.Point = 0;
  return AddrToStr(a);
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string FirstWordOf(std::string_view s) {
  std::string rest(s), word;
  ExtractWord(rest, word);
  return word;
}

std::u16string WithoutDirectory(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/:");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Origin text of an origin line: what follows the prefix, without a final
// parenthesised address and the blanks before it.
std::string_view OriginTextOf(std::string_view rest) {
  size_t open = rest.rfind('(');
  if (!rest.ends_with(')') || open == std::string_view::npos) return rest;
  TFidoAddr addr;
  if (!StrToAddr(rest.substr(open + 1, rest.size() - open - 2), addr)) return rest;
  rest = rest.substr(0, open);
  while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= ' ') rest.remove_suffix(1);
  return rest;
}

// `bytes` without the control bytes a stored message must not carry (TAB stays).
std::string WithoutControlBytes(std::string bytes) {
  std::erase_if(bytes, [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
  return bytes;
}

std::string EncodeStored(std::u16string_view text, uint8_t charset) {
  return WithoutControlBytes(EncodeCharset(text, charset));
}

void AppendName(std::string& out, std::string_view name, size_t limit, bool utf8) {
  out += CutBytes(name, limit, utf8);
  out += '\0';
}

}  // namespace

void THBMail::Assign(const THBMail& other) {
  TargetArea = other.TargetArea;
  DestAddr = other.DestAddr;
  Status = other.Status;
  Lines = other.Lines;
  OrigAddr = other.OrigAddr;
  OriginText = other.OriginText;
  FromName = other.FromName;
  Subject = other.Subject;
  ToName = other.ToName;
  Charset = other.Charset;
}

void THBMail::LoadFromMail(const TMail& mail, const TAreaFinder& findArea) {
  const TMailHeader& h = mail.Header;
  Charset = mail.CharsetFromKludges();
  FromName = DecodeCharset(h.FromName.View(), Charset);
  ToName = DecodeCharset(h.ToName.View(), Charset);
  Subject = DecodeCharset(h.Subject.View(), Charset);
  OrigAddr = h.OrigAddr;
  DestAddr = h.DestAddr;
  Status = h.Status;
  TargetArea = findArea("NETMAIL");
  OriginText.clear();
  Lines.clear();
  for (const TMessageLine& line : SplitCrLines(mail.Text())) {
    std::string_view t = line.Text;
    if (t.starts_with('\x01') || t.starts_with(TearPrefix)) continue;
    if (t.starts_with(AreaPrefix)) {
      TargetArea = findArea(FirstWordOf(t.substr(AreaPrefix.size())));
    } else if (t.starts_with(OriginPrefix)) {
      OriginText = DecodeCharset(OriginTextOf(t.substr(OriginPrefix.size())), Charset);
    } else if (!line.End.empty() || !t.empty()) {
      Lines.push_back(DecodeCharset(t, Charset));
    }
  }
}

std::string THBMail::BuildKludges() {
  std::string k;
  bool echomail = TargetArea && TargetArea->Echomail;
  if (!echomail) {
    if (!GatewayAddress.empty()) k += std::string(ToPrefix) + EncodeStored(GatewayAddress, Charset) + "\r";
    k += "\x01INTL " + BossText(DestAddr) + " " + BossText(OrigAddr) + "\r";
    if (OrigAddr.Point != 0) k += "\x01" "FMPT " + std::to_string(OrigAddr.Point) + "\r";
    if (DestAddr.Point != 0) k += "\x01TOPT " + std::to_string(DestAddr.Point) + "\r";
  } else {
    k += std::string(AreaPrefix) + Upper(TargetArea->Name) + "\r";
  }
  Serial = NextSerial();
  char serial[16];
  std::snprintf(serial, sizeof serial, "%08x", static_cast<unsigned>(Serial));
  k += "\x01MSGID: " + AddrToStr(OrigAddr) + " " + serial + "\r";
  std::string reply = WithoutControlBytes(ReplyId);
  if (!reply.empty()) k += "\x01REPLY: " + reply + "\r";
  if (TargetArea && Charset > meOther) k += "\x01" "CHRS: " + CharsetName(Charset) + "\r";
  k += "\x01TZUTC: " + FormatTzutc(UtcOffset()) + "\r";
  if (WithPid) k += "\x01PID: " + std::string(ProgramId) + "\r";
  return k;
}

std::string THBMail::OriginLine() const {
  std::string addr = AddrToStr(OrigAddr);
  std::string text = EncodeStored(OriginText, Charset);
  size_t room = addr.size() < 64 ? 64 - addr.size() : 0;
  if (text.size() > room) {
    size_t keep = addr.size() < 60 ? 60 - addr.size() : 0;
    text = std::string(CutBytes(text, keep, Charset == meUTF8)) + " ...";
  }
  return std::string(OriginPrefix) + text + " (" + addr + ")";
}

std::unique_ptr<TMail> THBMail::Build() {
  if (!TargetArea) throw EHarbinet("A new message needs a target area");
  bool utf8 = Charset == meUTF8;
  std::string bytes(PackedDateOffset, '\0');
  uint8_t* packed = reinterpret_cast<uint8_t*>(bytes.data());
  PutLE16(packed + 0, 2);
  PutLE16(packed + 2, OrigAddr.Node);
  PutLE16(packed + 4, DestAddr.Node);
  PutLE16(packed + 6, OrigAddr.Net);
  PutLE16(packed + 8, DestAddr.Net);
  bytes += DateFieldText(Now());
  std::string toName = EncodeStored(ToName, Charset);
  std::string fromName = EncodeStored(FromName, Charset);
  std::string subject = EncodeStored(Subject, Charset);
  AppendName(bytes, toName, 35, utf8);
  AppendName(bytes, fromName, 35, utf8);
  if (Status & MailStatus::FileAttached) {
    AppendName(bytes, EncodeStored(WithoutDirectory(Subject), Charset), 71, utf8);
  } else {
    AppendName(bytes, subject, 71, utf8);
  }
  bytes += BuildKludges();
  bool trailer = WithTear || WithOrigin || WithSeenBy;
  for (size_t i = 0; i < Lines.size(); ++i) {
    bytes += EncodeStored(Lines[i], Charset);
    if (i + 1 < Lines.size() || trailer) bytes += '\r';
  }
  if (WithTear) bytes += std::string(TearPrefix) + std::string(ProgramId) + "\r";
  if (WithOrigin) bytes += OriginLine() + "\r";
  if (WithSeenBy) {
    bytes += std::string(SeenByPrefix) + std::to_string(OrigAddr.Net) + "/" + std::to_string(OrigAddr.Node) + "\r";
  }
  bytes += '\0';

  TMailHeader h;
  h.Charset = Charset;
  h.OrigAddr = OrigAddr;
  h.DestAddr = DestAddr;
  h.FromName.Assign(fromName, utf8);
  h.ToName.Assign(toName, utf8);
  h.Subject.Assign(subject, utf8);
  h.AreaTag.Assign(TargetArea->Name, utf8);
  auto mail = std::make_unique<TMail>(bytes, h);
  mail->ParseIds();
  mail->Header.Status = Status;
  return mail;
}

std::u16string ExpandNameMacros(std::u16string_view line, const std::u16string& toName,
                                const std::u16string& fromName) {
  return ExpandMacroList(line, {
      {u"%newdestname", toName},
      {u"%neworigname", fromName},
      {u"%newdestfirst", FirstWord(toName)},
      {u"%neworigfirst", FirstWord(fromName)},
  });
}

std::u16string THBMail::ExpandNewMacros(std::u16string_view line) const {
  TMsgDateTime now = Now();
  return ExpandMacroList(ExpandNameMacros(line, ToName, FromName), {
      {u"%neworigaddr", Utf8ToUtf16(AddrToStr(OrigAddr))},
      {u"%newdestaddr", Utf8ToUtf16(AddrToStr(DestAddr))},
      {u"%newsubject", Subject},
      {u"%newarea", TargetArea ? Utf8ToUtf16(TargetArea->Name) : std::u16string()},
      {u"%storedate", ShortDateText(now)},
      {u"%storetime", TimeText(now)},
      {u"%storeday", DayNameText(now)},
  });
}

std::unique_ptr<TMail> THBMail::BuildExpanded() {
  std::vector<std::u16string> original = Lines;
  for (std::u16string& line : Lines) line = ExpandNewMacros(line);
  try {
    std::unique_ptr<TMail> mail = Build();
    Lines = std::move(original);
    return mail;
  } catch (...) {
    Lines = std::move(original);
    throw;
  }
}

std::unique_ptr<TMail> BuildFormatErrorMail(const TTargetArea& area) {
  THBMail builder;
  builder.TargetArea = area;
  builder.FromName = u"Messagebase Controller";
  builder.ToName = u"Current User";
  builder.Subject = u"Messagebase Format Error";
  builder.Lines = {u"This Message contains invalid data (CRC failure).", u"Please delete the message."};
  std::unique_ptr<TMail> mail = builder.Build();
  mail->Header.BodyPos = -1;
  return mail;
}

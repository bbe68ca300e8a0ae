#include "msgimport/ImportedMessage.h"

#include <cstdio>

#include "core/DateFormat.h"
#include "core/LittleEndian.h"
#include "core/TextHelpers.h"
#include "msgbase/model/Mail.h"
#include "msgbase/model/MsgTime.h"

namespace {
constexpr size_t NameLimit = 35;
constexpr size_t SubjectLimit = 71;
// Read, sent, in transit, orphan and local describe the message in its old
// base, not the message: they become status flags, never attribute bits.
constexpr uint16_t BaseOnlyAttributes = 0x0004 | 0x0008 | 0x0020 | 0x0040 | 0x0100;

void AppendWithNul(std::string& out, std::string_view text, size_t limit) {
  text = text.substr(0, std::min(text.find('\0'), limit));
  out.append(text);
  out.push_back('\0');
}

// The address of an echomail's origin line, when it has one.
void OriginAddress(std::string_view text, TFidoAddr& addr) {
  const std::string origin = GetOriginLine(std::string(text) + '\r');
  const size_t open = origin.rfind('(');
  const size_t close = origin.rfind(')');
  if (open == std::string::npos || close == std::string::npos || open > close) return;
  TFidoAddr found;
  if (StrToAddr(std::string_view(origin).substr(open + 1, close - open - 1), found)) addr = found;
}
}  // namespace

std::string FtsDateText(uint32_t seconds) {
  const TMsgDateTime t = UnixToDateTime(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", t.Day, ShortMonthName(t.Month), t.Year % 100,
                t.Hour, t.Minute, t.Second);
  return text;
}

std::unique_ptr<TMail> ToStoredMail(const TImportedMessage& m, const std::string& areaTag, bool echomail) {
  std::string bytes(14, '\0');
  auto* head = reinterpret_cast<uint8_t*>(bytes.data());
  PutLE16(head + 0, 2);
  PutLE16(head + 2, m.OrigAddr.Node);
  PutLE16(head + 4, m.DestAddr.Node);
  PutLE16(head + 6, m.OrigAddr.Net);
  PutLE16(head + 8, m.DestAddr.Net);
  PutLE16(head + 10, static_cast<uint16_t>(m.Attribute & ~BaseOnlyAttributes));
  std::string date = m.DateText.empty() ? FtsDateText(m.DateWritten) : m.DateText.substr(0, m.DateText.find('\0'));
  date.resize(PackedDateSize, '\0');
  date.back() = '\0';
  bytes += date;
  AppendWithNul(bytes, m.ToName, NameLimit);
  AppendWithNul(bytes, m.FromName, NameLimit);
  AppendWithNul(bytes, m.Subject, SubjectLimit);
  std::string_view text(m.Text);
  text = text.substr(0, text.find('\0'));
  if (echomail && !text.starts_with(AreaPrefix)) bytes += std::string(AreaPrefix) + areaTag + "\r";
  bytes += text;
  bytes.push_back('\0');

  TMailHeader header;
  header.OrigAddr = m.OrigAddr;
  header.DestAddr = echomail ? TFidoAddr{} : m.DestAddr;
  if (echomail) OriginAddress(text, header.OrigAddr);
  header.AreaTag.Assign(echomail ? areaTag : std::string("NETMAIL"));
  auto mail = std::make_unique<TMail>(bytes, header);
  mail->RefreshNames();
  mail->ParseIds();
  uint16_t status = MailStatus::Imported;
  if (!m.Read) status |= MailStatus::Unread;
  // A tosser marks the mail it tossed as sent too; only local mail was sent from here.
  if (m.Sent && m.Local) status |= MailStatus::Sent;
  if (m.Local) status |= MailStatus::Own;
  if (m.Attribute & PackedAttribute::Crash) status |= MailStatus::Crash;
  if (m.Attribute & PackedAttribute::FileAttached) status |= MailStatus::FileAttached;
  if (m.Attribute & PackedAttribute::FileRequest) status |= MailStatus::FileRequest;
  if (m.Attribute & 0x0200) status |= MailStatus::Hold;
  mail->Header.Status = status;
  return mail;
}

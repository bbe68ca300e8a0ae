#include "ui/main/ReadingViewFields.h"

#include <cstdlib>

#include "core/FidoAddr.h"
#include "core/MsgLangRes.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/text/Charset.h"
#include "msgbase/view/HeaderText.h"
#include "ui/main/ListDates.h"

namespace {

const TMsgText Texts[] = {
    {"MSG_Date", u"Datum:"},
    {"MSG_From", u"Von:"},
    {"MSG_To", u"An:"},
    {"MSG_Subject", u"Betreff:"},
    {"MSG_UnknownDate", u"(unbekannt)"},
    {"MSG_SenderTime", u"%s (%s beim Absender)"},
    {"MSG_Unprotected", u"Ohne Passwort: diese Nachricht kam von einem Anrufer, der kein Passwort hatte; Absender und Adressen sind nicht geprüft"},
};
const TsmlMsgLangRes Messages("TReadingView", Texts);

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

const TsmlMsgLangRes& ReadingTexts() { return Messages; }

uint8_t DisplayCharset(std::optional<uint8_t> forced, uint8_t messageCode, std::optional<int32_t> areaDefault,
                       int32_t configuredDefault) {
  if (forced) return *forced;
  if (messageCode != meUnspecified && messageCode != meOther) return messageCode;
  return static_cast<uint8_t>(areaDefault ? *areaDefault : configuredDefault);
}

std::u16string DateField(const TMailHeader& header, std::optional<int> tzOffsetMinutes, uint32_t nowLocal) {
  if (header.DateWritten == 0) return Messages.Msg("MSG_UnknownDate") + u"  ";
  bool utc = header.Has(MailStatus::WrittenUtc);
  if (!tzOffsetMinutes) return RelativeDateText(LocalSeconds(header.DateWritten, utc), nowLocal, false) + u"  ";
  const int64_t offset = static_cast<int64_t>(*tzOffsetMinutes) * 60;
  const int64_t instant = utc ? header.DateWritten : header.DateWritten - offset;
  const int64_t senderLocal = instant + offset;
  if (instant < 0 || instant > UINT32_MAX || senderLocal < 0 || senderLocal > UINT32_MAX)
    return RelativeDateText(LocalSeconds(header.DateWritten, utc), nowLocal, false) + u"  ";
  const uint32_t readerLocal = LocalSeconds(static_cast<uint32_t>(instant), true);
  std::u16string sender = RelativeDateText(static_cast<uint32_t>(senderLocal), nowLocal, false);
  if (std::llabs(static_cast<int64_t>(readerLocal) - senderLocal) < 60) return sender + u"  ";
  return Messages.Format("MSG_SenderTime", {RelativeDateText(readerLocal, nowLocal, false), sender}) + u"  ";
}

TReadingFields ReadingFields(const TMail& mail, std::optional<uint8_t> areaType, uint8_t charset, uint32_t nowLocal) {
  using namespace AreaType;
  const TMailHeader& h = mail.Header;
  TReadingFields fields;
  fields.Date = DateField(h, mail.TzOffset(), nowLocal);
  fields.Sender = DecodeCharset(mail.StoredFromName(), charset);
  fields.Receiver = DecodeCharset(mail.StoredToName(), charset);
  fields.Subject = DecodeCharset(mail.StoredSubject(), charset);
  const uint8_t type = areaType.value_or(Unused);
  bool fidoArea = type == Echomail || type == Badmail || type == Dupes || type == Netmail;
  if (fidoArea && h.OrigAddr != TFidoAddr{}) fields.Sender += u" (" + Ascii(AddrToStr(h.OrigAddr)) + u")";
  if (type == Netmail || ((type == Badmail || type == Dupes) && !mail.IsEchomail()))
    fields.Receiver += u" (" + Ascii(AddrToStr(h.DestAddr)) + u")";
  fields.ReceiverShown = type != Report;
  if (h.Has(MailStatus::Unprotected)) fields.Warning = Messages.Msg("MSG_Unprotected");
  return fields;
}

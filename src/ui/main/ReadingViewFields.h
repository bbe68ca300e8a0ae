#pragma once
// The header fields of the reading pane (date, sender, receiver, subject)
// and the character set a message is shown in. Plain rules, no widgets; the
// labels and the texts of the fields come from the reading pane's message
// list in the current language.
#include <cstdint>
#include <optional>
#include <string>

#include "msgbase/model/MailHeader.h"

class TMail;
class TsmlMsgLangRes;

// The reading pane's message list (section "TReadingView"): the field
// labels "MSG_Date", "MSG_From", "MSG_To", "MSG_Subject", the date texts
// and the warnings.
const TsmlMsgLangRes& ReadingTexts();

struct TReadingFields {
  std::u16string Date;      // followed by two blanks
  std::u16string Sender;
  std::u16string Receiver;
  bool ReceiverShown = true;  // hidden, with its label, in report areas
  std::u16string Subject;
  // Shown above the fields when not empty: the message came from a caller
  // without a password ("MSG_Unprotected").
  std::u16string Warning;
};

// The forced set if any; else the message's own code unless it names none
// (0 or 1); then the area's default; without an area the configured one.
uint8_t DisplayCharset(std::optional<uint8_t> forced, uint8_t messageCode, std::optional<int32_t> areaDefault,
                       int32_t configuredDefault);

// The date written as the sender's local time; when the reader's local time
// of the same instant differs by a minute or more, "%s (%s beim Absender)"
// ("MSG_SenderTime") with the reader's and the sender's time. Without a known offset the date
// as stored (in local time when stored in UTC); "(unbekannt)" without a
// date. `nowLocal` is the reader's current local time in local wall-time
// seconds (HeaderText.h).
std::u16string DateField(const TMailHeader& header, std::optional<int> tzOffsetMinutes, uint32_t nowLocal);

// All fields of `mail` for an area of `areaType` (none: no area), names and
// subject decoded with `charset`.
TReadingFields ReadingFields(const TMail& mail, std::optional<uint8_t> areaType, uint8_t charset, uint32_t nowLocal);

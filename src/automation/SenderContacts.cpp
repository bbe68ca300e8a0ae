/*
 * Turns stored messages into address-book contacts. SenderContact builds one contact for each
 * message, and AddSenders hands those contacts to a group inside a single update bracket.
 */
#include "automation/SenderContacts.h"

#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "msgbase/model/Mail.h"
#include "msgbase/text/Charset.h"

namespace {
const TMsgText Texts[] = {
    {"Msg_DerivedContactDesc", u"War Absender einer Nachricht an %s um Thema %s in der Area %s."},
};
const TsmlMsgLangRes Messages("TSenderContacts", Texts);
}  // namespace

TFriend SenderContact(const TMail& mail, const std::string& areaName, uint8_t fallbackCharset) {
  // Character set codes below meIBMPC count as "none named". The header's code is tried first,
  // then the one taken from the kludges, and the fallback is used only when both are below
  // meIBMPC.
  uint8_t charset = mail.Header.Charset >= meIBMPC ? mail.Header.Charset : mail.CharsetFromKludges();
  if (charset < meIBMPC) charset = fallbackCharset;
  TFriend contact;
  contact.Name = DecodeCharset(mail.StoredFromName(), charset);
  contact.Address = mail.Header.OrigAddr;
  // The note's three placeholders are filled with the recipient name, the subject and the area
  // name, in that order. The first two are decoded with the same charset as the sender's name.
  contact.Notes.push_back(Messages.Format("Msg_DerivedContactDesc",
                                          {DecodeCharset(mail.StoredToName(), charset),
                                           DecodeCharset(mail.StoredSubject(), charset), Utf8ToUtf16(areaName)}));
  return contact;
}

int AddSenders(TGroup& book, const std::vector<std::unique_ptr<TMail>>& mails, const std::string& areaName,
               uint8_t fallbackCharset) {
  int added = 0;
  // Every BeginUpdate is paired with the EndUpdate below. No entry of `mails` may be null, because
  // each one is dereferenced. AddUnlessKnown returning true is what increases the count.
  book.BeginUpdate();
  for (const std::unique_ptr<TMail>& mail : mails)
    if (book.AddUnlessKnown(SenderContact(*mail, areaName, fallbackCharset))) ++added;
  book.EndUpdate();
  return added;
}

#pragma once
// Index entries for the message list tests: names, subject, date and the
// MSGID/REPLY keys that link answers.
#include <string>

#include "msgbase/model/MailHeader.h"

inline TMailHeader ListEntry(const std::string& from, const std::string& to, const std::string& subject,
                             uint32_t written = 0, uint32_t msgId = 0, uint32_t reply = 0, uint16_t status = 0) {
  TMailHeader e;
  e.FromName.Assign(from);
  e.ToName.Assign(to);
  e.Subject.Assign(subject);
  e.DateWritten = written;
  e.MsgIdKey = msgId;
  e.ReplyKey = reply;
  e.Status = status;
  return e;
}

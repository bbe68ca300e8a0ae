#pragma once
// A stored message for the main window's tests: sender, subject, its MSGID
// and the MSGID it answers, the date written and the status flags as the
// index entry holds them.
#include <memory>
#include <string>

#include "msgbase/StoredMessage.h"
#include "msgbase/model/Mail.h"

inline std::unique_ptr<TMail> ListMessage(const std::string& from, const std::string& subject, uint32_t written,
                                          uint16_t status, const std::string& msgId, const std::string& reply = "",
                                          const std::string& text = "") {
  std::string body = "\x01MSGID: 2:240/1 " + msgId + "\r";
  if (!reply.empty()) body += "\x01REPLY: 2:240/1 " + reply + "\r";
  body += "Text of " + subject + "\r" + text;
  auto mail = std::make_unique<TMail>(StoredBytes(body, "01 Jan 24  12:00:00", "All", from, subject), TMailHeader{});
  mail->ParseIds();
  mail->RefreshNames();
  mail->Header.DateWritten = written;
  mail->Header.Status = status;
  return mail;
}

#pragma once
// Stored message bytes for tests: the 14-byte packed header, the date field,
// names, subject and text, as a packet would carry them.
#include <string>

#include "msgbase/model/Mail.h"

inline std::string StoredBytes(const std::string& text, const std::string& date = "05 Jan 99  23:59:01",
                               const std::string& to = "Bob", const std::string& from = "Ann",
                               const std::string& subject = "Hello") {
  std::string b = {2, 0, 1, 0, 10, 0, 0x7B, 0, (char)0xD2, 0x04, 0x01, 0x00, 0, 0};
  std::string d = date;
  d.resize(PackedDateSize, '\0');
  return b + d + to + '\0' + from + '\0' + subject + '\0' + text + '\0';
}

inline TMail MailWithText(const std::string& text, const std::string& date = "05 Jan 99  23:59:01") {
  return TMail(StoredBytes(text, date), TMailHeader{});
}

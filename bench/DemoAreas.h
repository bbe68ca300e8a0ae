#pragma once
// Generated message areas for benchmarks and screenshots: threads with
// MSGID/REPLY links, unread mail and mail to the user, several character
// sets and long subjects, dated over the last weeks.
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/DateFormat.h"
#include "msgbase/model/Mail.h"
#include "msgbase/model/MailHeader.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/text/Charset.h"

struct TDemoTexts {
  std::vector<std::u16string> Names;
  std::vector<std::u16string> Subjects;
  std::vector<std::u16string> Lines;
  uint8_t Charset = meCP1252;
};

inline std::string DemoStoredBytes(const std::string& from, const std::string& to, const std::string& subject,
                                   const std::string& text, uint32_t written) {
  std::string bytes = {2, 0, 1, 0, 10, 0, 0x7B, 0, (char)0xD2, 0x04, 0x01, 0x00, 0, 0};
  time_t t = written;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char field[32];
  std::snprintf(field, sizeof field, "%02d %s %02d  %02d:%02d:%02d", tm.tm_mday, ShortMonthName(tm.tm_mon + 1),
                tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string date = field;
  date.resize(PackedDateSize, '\0');
  return bytes + date + to + '\0' + from + '\0' + subject + '\0' + text + '\0';
}

// Appends `count` messages to the open `area`: every fifth starts a thread,
// the others answer a recent message. `unreadFrom` is the first index that
// stays unread; every ninth message is to the user ("Sysop"). Echomail
// begins with its AREA line, as tossed mail does, and comes from nodes of
// the net other than the user's point.
inline void FillDemoArea(TArea& area, int count, const TDemoTexts& texts, int unreadFrom, uint32_t seed = 7) {
  std::mt19937 random(seed);
  auto pick = [&random](const auto& list) -> const auto& { return list[random() % list.size()]; };
  uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  uint32_t start = now - static_cast<uint32_t>(count) * 600u - 3600u;
  std::vector<std::string> subjects;
  for (int i = 0; i < count; ++i) {
    bool root = i == 0 || random() % 5 == 0;
    int answered = root ? -1 : std::max(0, i - 1 - static_cast<int>(random() % 12));
    std::string from = EncodeCharset(pick(texts.Names), texts.Charset);
    bool toUser = i % 9 == 4;
    std::string to = toUser ? "Sysop" : (root ? "All" : EncodeCharset(pick(texts.Names), texts.Charset));
    std::string subject = root ? EncodeCharset(pick(texts.Subjects), texts.Charset)
                               : "Re: " + subjects[static_cast<size_t>(answered)];
    subject = std::string(CutBytes(subject, 71, texts.Charset == meUTF8));
    subjects.push_back(root ? subject : subjects[static_cast<size_t>(answered)]);
    char id[9];
    std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(seed * 100000u + static_cast<unsigned>(i) + 1));
    std::string body = area.Type() == AreaType::Echomail ? "AREA:" + area.Name() + "\r" : std::string();
    body += "\x01MSGID: 2:240/1234 " + std::string(id) + "\r";
    if (!root) {
      char reply[9];
      std::snprintf(reply, sizeof reply, "%08x", static_cast<unsigned>(seed * 100000u + static_cast<unsigned>(answered) + 1));
      body += "\x01REPLY: 2:240/1234 " + std::string(reply) + "\r";
    }
    body += "\x01" "CHRS: " + CharsetName(texts.Charset) + "\r";
    for (int line = 0; line < 6; ++line) body += EncodeCharset(pick(texts.Lines), texts.Charset) + "\r";
    body += "\r--- Harbinet\r * Origin: Demo point (2:240/1234.5)\r";
    uint32_t written = start + static_cast<uint32_t>(i) * 600u + static_cast<uint32_t>(random() % 300);
    auto mail = std::make_unique<TMail>(DemoStoredBytes(from, to, subject, body, written), TMailHeader{});
    mail->ParseIds();
    mail->Header.Charset = texts.Charset;
    mail->RefreshNames();
    mail->Header.OrigAddr = {2, 240, static_cast<uint16_t>(2000 + i % 7), 0};
    mail->Header.DateWritten = written;
    mail->Header.DateArrived = mail->Header.DateWritten + 120;
    uint16_t status = MailStatus::HeaderSet;
    if (i >= unreadFrom) status |= MailStatus::Unread;
    if (toUser) status |= MailStatus::ToUser;
    if (i % 23 == 11) status |= MailStatus::Own | MailStatus::Sent;
    if (i % 31 == 30) status |= MailStatus::FileAttached;
    mail->Header.Status = status;
    area.AddMessage(std::move(mail));
  }
  area.Flush(false);
}

#include "msgbase/model/Mail.h"

#include <gtest/gtest.h>

#include "core/Crc32.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/text/CharsetNames.h"

namespace {

TEST(MailTest, CreationTakesTheMessagePartOfTheHeader) {
  TMailHeader h;
  h.OrigAddr = {2, 240, 1, 0};
  h.BodyPos = 777;
  h.Status = MailStatus::Unread;
  h.TextOffset = 3;
  TMail mail(StoredBytes("AREA:TEST\rHello\r"), h);
  EXPECT_EQ(mail.Header.OrigAddr, h.OrigAddr);
  EXPECT_EQ(mail.Header.BodyPos, 0);
  EXPECT_EQ(mail.Header.Status, 0);
  EXPECT_EQ(mail.Header.TextOffset, 34 + 4 + 4 + 6);
  EXPECT_EQ(mail.Header.BodyLength, mail.Bytes().size());
  EXPECT_EQ(mail.Text(), "AREA:TEST\rHello\r");
  EXPECT_EQ(mail.StoredToName(), "Bob");
  EXPECT_EQ(mail.StoredFromName(), "Ann");
  EXPECT_EQ(mail.StoredSubject(), "Hello");
  EXPECT_EQ(mail.Attribute(), 1);
  EXPECT_TRUE(mail.IsEchomail());
  EXPECT_EQ(mail.FirstTextLine(), "AREA:TEST");

  mail.Header.Status = MailStatus::Own;
  EXPECT_EQ(mail.Clone()->Header.Status, MailStatus::Own);
}

TEST(MailTest, BrokenStoredBytesAreReportedNeverReadPastTheirEnd) {
  const std::string good = StoredBytes("Text\r");
  const size_t textStart = good.size() - 6;  // before "Text\r" and the final NUL
  for (size_t n = 0; n < good.size(); ++n) {
    std::string cut = good.substr(0, n);
    if (n < textStart) {
      EXPECT_THROW(TMail(cut, TMailHeader{}), EBrokenMessage) << n;
    } else {
      TMail mail(cut, TMailHeader{});
      EXPECT_EQ(mail.Text(), std::string("Text\r").substr(0, n - textStart));
      EXPECT_EQ(mail.Header.TextOffset, textStart);
    }
  }
  EXPECT_THROW(TMail(good.substr(0, 34) + std::string(70000, 'x') + '\0' + '\0' + '\0', TMailHeader{}),
               EBrokenMessage);
}

TEST(MailTest, TextEndsAtItsNul) {
  TMail mail(StoredBytes("One\r") + "garbage", TMailHeader{});
  EXPECT_EQ(mail.Text(), "One\r");
  EXPECT_EQ(mail.TextBytes(), std::string("One\r") + '\0' + "garbage");
}

TEST(MailTest, KludgeNamesMatchExactly) {
  TMail mail = MailWithText(
      "\x01REPLYADDR someone@example.org\r\x01REPLYTO 2:240/5 UUCP\r\x01REPLY: 2:240/1 1a2b3c4d\r"
      "\x01MSGIDX: 1:1/1 00000001\r\x01MSGID: 2:240/2 DEADBEEF\rBody\r");
  EXPECT_EQ(mail.GetKludgeValue("REPLY", "none"), "2:240/1 1a2b3c4d");
  EXPECT_EQ(mail.GetKludgeValue("REPLYTO", "none"), "2:240/5 UUCP");
  EXPECT_EQ(mail.GetKludgeValue("MSGID", "none"), "2:240/2 DEADBEEF");
  EXPECT_EQ(mail.GetKludgeValue("REPL", "none"), "none");
  mail.ParseIds();
  EXPECT_EQ(mail.Header.ReplyKey, 0x1A2B3C4Du);
  EXPECT_EQ(mail.Header.MsgIdKey, 0xDEADBEEFu);
}

TEST(MailTest, KludgeWithoutColonAndMissingIdsGiveKeyZero) {
  TMail mail = MailWithText("\x01MSGID 2:240/2 abc\rBody\r");
  mail.ParseIds();
  EXPECT_EQ(mail.Header.MsgIdKey, StrCrc32("abc"));
  EXPECT_EQ(mail.Header.ReplyKey, 0u);
  TMail empty = MailWithText("\x01MSGID:\rBody\r");
  empty.ParseIds();
  EXPECT_EQ(empty.Header.MsgIdKey, 0u);
}

TEST(MailTest, SerialKeys) {
  EXPECT_EQ(SerialKey("1a2b3c4d"), 0x1A2B3C4Du);
  EXPECT_EQ(SerialKey("1A2B3C4D"), 0x1A2B3C4Du);
  EXPECT_EQ(SerialKey("1a2b3c4"), StrCrc32("1a2b3c4"));
  EXPECT_EQ(SerialKey("1a2b3c4g"), StrCrc32("1a2b3c4g"));
  EXPECT_EQ(SerialKey(" xyz "), StrCrc32("xyz"));
  EXPECT_EQ(SerialKey("123456789"), 0xCBF43926u);
}

struct DateCase {
  const char* field;
  const char* kludges;
  TMsgDateTime expected;
  bool utc;
};

TEST(MailTest, ParsesTheDateWritten) {
  const DateCase cases[] = {
      {"05 Jan 99  23:59:01", "", {1999, 1, 5, 23, 59, 1}, false},
      {"05 jan 00  23:59:01", "", {2000, 1, 5, 23, 59, 1}, false},
      {"31 Dec 59  00:00:00", "", {2059, 12, 31, 0, 0, 0}, false},
      {"01 Mar 60  10:00:00", "", {1960, 3, 1, 10, 0, 0}, false},
      {"05 Jan 99 23:59:01", "", {1999, 1, 5, 23, 59, 1}, false},
      {"05 Jan 99  xx:59:01", "", {1999, 1, 5, 0, 0, 0}, false},
      {"05 Jan 99  23:59:xx", "", {1999, 1, 5, 23, 59, 0}, false},
      {"05 Jxn 99  23:59:01", "", {}, false},
      {"31 Feb 99  23:59:01", "", {}, false},
      {"xx Jan 99  23:59:01", "", {}, false},
      {"", "", {}, false},
      {"01 Jun 23  12:00:00", "\x01TZUTC: 0100\r", {2023, 6, 1, 11, 0, 0}, true},
      {"01 Jun 23  12:00:00", "\x01TZUTC: -0500\r", {2023, 6, 1, 17, 0, 0}, true},
      {"01 Jun 23  12:00:00", "\x01TZUTC: +0100\r", {2023, 6, 1, 11, 0, 0}, true},
      {"01 Jun 23  12:00:00", "\x01TZUTC: -0030\r", {2023, 6, 1, 12, 30, 0}, true},
      {"01 Jun 23  12:00:00", "\x01TZUTC: 1\r", {2023, 6, 1, 12, 0, 0}, false},
      {"01 Jun 23  12:00:00", "\x01TZUTCX: 0100\r", {2023, 6, 1, 12, 0, 0}, false},
      {"01 Jan 00  00:30:00", "\x01TZUTC: 0100\r", {1999, 12, 31, 23, 30, 0}, true},
  };
  for (const DateCase& c : cases) {
    TMail mail = MailWithText(std::string(c.kludges) + "Body\r", c.field);
    EXPECT_EQ(mail.ParseDateWritten(), c.expected) << c.field << " " << c.kludges;
    EXPECT_EQ(mail.DateWrittenUtc(), c.utc) << c.field << " " << c.kludges;
  }
}

TEST(MailTest, DatesAfter2038Survive) {
  TMail mail = MailWithText("Body\r", "15 Jul 45  08:00:00");
  uint32_t seconds = DateTimeToUnix(mail.ParseDateWritten());
  EXPECT_GT(seconds, 0x80000000u);
  EXPECT_EQ(UnixToDateTime(seconds), (TMsgDateTime{2045, 7, 15, 8, 0, 0}));
}

TEST(MailTest, CharsetFromKludges) {
  EXPECT_EQ(MailWithText("\x01" "CHRS: UTF-8 4\rx").CharsetFromKludges(), meUTF8);
  EXPECT_EQ(MailWithText("\x01" "CHARSET: latin-1\rx").CharsetFromKludges(), meLatin1);
  EXPECT_EQ(MailWithText("\x01" "CHRS: KOI8-R 2\rx").CharsetFromKludges(), meOther);
  EXPECT_EQ(MailWithText("x").CharsetFromKludges(), meUnspecified);
}

TEST(MailTest, OriginAndPlainText) {
  TMail mail = MailWithText(
      "AREA:TEST\r\x01MSGID: 2:240/1 1\r\r\rHello\r\r * Origin: First (1:1/1)\r"
      " * Origin: Second (2:240/1)\rSEEN-BY: 240/1\r\x01PATH: 240/1\r");
  EXPECT_EQ(mail.OriginText(), "Second (2:240/1)");
  EXPECT_EQ(mail.PlainText(), "AREA:TEST\r\r\rHello\r\r * Origin: First (1:1/1)\r * Origin: Second (2:240/1)\r");
  EXPECT_EQ(MailWithText("\r\r\x01X\rText").PlainText(), "Text");
  EXPECT_EQ(MailWithText("Text\r").OriginText(), "");
}

TEST(MailTest, TextLinesSplitAtAnyLineEndAndStrip) {
  TMail mail = MailWithText(
      "AREA:TEST\r\n\x01MSGID: 1\rOne\nTwo\r\nThree\r\r--- tear\r * Origin: o (1:1/1)\rSEEN-BY: 1/1\r");
  EXPECT_EQ(mail.TextLines(false),
            (std::vector<std::u16string>{u"AREA:TEST", u"\x01MSGID: 1", u"One", u"Two", u"Three", u"",
                                         u"--- tear", u" * Origin: o (1:1/1)", u"SEEN-BY: 1/1"}));
  EXPECT_EQ(mail.TextLines(true), (std::vector<std::u16string>{u"One", u"Two", u"Three", u""}));
  EXPECT_EQ(MailWithText("x\rAREA:y\rTO: z").TextLines(true),
            (std::vector<std::u16string>{u"x", u"AREA:y", u"TO: z"}));
}

TEST(MailTest, RefreshNamesShortensWithoutSplittingUtf8) {
  std::string longName(31, 'a');
  longName += "\xC3\xA4\xC3\xA4\xC3\xA4";  // 37 bytes; byte 33 is inside a character
  TMailHeader h;
  h.Charset = meUTF8;
  TMail mail(StoredBytes("x", "05 Jan 99  23:59:01", longName, "Short", std::string(80, 's')), h);
  mail.RefreshNames();
  EXPECT_EQ(mail.Header.ToName.View(), std::string(31, 'a') + "...");
  EXPECT_EQ(mail.Header.FromName.View(), "Short");
  EXPECT_EQ(mail.Header.Subject.View(), std::string(68, 's') + "...");

  std::string twoByteRun;
  for (int i = 0; i < 18; ++i) twoByteRun += "\xC3\xA4";
  TMail odd(StoredBytes("x", "05 Jan 99  23:59:01", twoByteRun), h);
  odd.RefreshNames();
  EXPECT_EQ(odd.Header.ToName.View(), twoByteRun.substr(0, 32) + "...");
}

TEST(MailTest, ReplyTargetPrefersReplyTo) {
  TMailHeader h;
  h.OrigAddr = {2, 240, 1, 0};
  h.FromName.Assign("Ann");
  TMail plain(StoredBytes("Body\r"), h);
  EXPECT_EQ(plain.ReplyTarget(), std::make_pair(TFidoAddr{2, 240, 1, 0}, std::string("Ann")));
  TMail gated(StoredBytes("\x01REPLYADDR a@b\r\x01REPLYTO 2:292/854.1  UUCP \rBody\r"), h);
  EXPECT_EQ(gated.ReplyTarget(), std::make_pair(TFidoAddr{2, 292, 854, 1}, std::string("UUCP")));
}

}  // namespace

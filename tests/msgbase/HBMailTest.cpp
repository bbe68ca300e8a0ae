#include "msgbase/model/HBMail.h"

#include <gtest/gtest.h>

#include "msgbase/model/MsgSerial.h"

namespace {

using namespace std::string_literals;

class HBMailTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitSerial(0x1234abcd);
    b.Now = [] { return TMsgDateTime{2024, 3, 9, 7, 5, 3}; };
    b.UtcOffset = [] { return 60; };
    b.OrigAddr = {2, 123, 1, 5};
    b.DestAddr = {2, 1234, 10, 0};
    b.FromName = u"Ann Smith";
    b.ToName = u"Bob Jones";
    b.Subject = u"Test";
    b.OriginText = u"My point";
    b.Lines = {u"Hello", u"Bye"};
  }
  THBMail b;
};

TEST_F(HBMailTest, BuildsANetmailByteForByte) {
  b.TargetArea = TTargetArea{"NETMAIL", false};
  b.Status = MailStatus::Own | MailStatus::Unsent;
  std::unique_ptr<TMail> mail = b.Build();
  const std::string expected =
      "\x02\x00\x01\x00\x0A\x00\x7B\x00\xD2\x04\x00\x00\x00\x00"s
      "09 Mar 24  07:05:03\0"s
      "Bob Jones\0Ann Smith\0Test\0"s
      "\x01INTL 2:1234/10 2:123/1\r\x01" "FMPT 5\r\x01MSGID: 2:123/1.5 1234abcd\r"
      "\x01" "CHRS: IBMPC 2\r\x01TZUTC: 0100\r"
      "Hello\rBye\r--- Harbinet " HARBINET_VERSION "\r * Origin: My point (2:123/1.5)\rSEEN-BY: 123/1\r\0"s;
  EXPECT_EQ(mail->Bytes(), expected);
  const TMailHeader& h = mail->Header;
  EXPECT_EQ(h.Charset, meIBMPC);
  EXPECT_EQ(h.OrigAddr, b.OrigAddr);
  EXPECT_EQ(h.DestAddr, b.DestAddr);
  EXPECT_EQ(h.FromName.View(), "Ann Smith");
  EXPECT_EQ(h.ToName.View(), "Bob Jones");
  EXPECT_EQ(h.Subject.View(), "Test");
  EXPECT_EQ(h.AreaTag.View(), "NETMAIL");
  EXPECT_EQ(h.TextOffset, 59);
  EXPECT_EQ(h.BodyLength, expected.size());
  EXPECT_EQ(h.MsgIdKey, 0x1234abcdu);
  EXPECT_EQ(h.ReplyKey, 0u);
  EXPECT_EQ(h.Status, MailStatus::Own | MailStatus::Unsent);
  EXPECT_EQ(b.Serial, 0x1234abcdu);
  EXPECT_EQ(b.Build()->Header.MsgIdKey, 0x1234abceu);
}

TEST_F(HBMailTest, EchomailCarriesTheAreaLineAndNoAddressKludges) {
  b.TargetArea = TTargetArea{"Test.Echo", true};
  b.Charset = meUnspecified;
  b.WithPid = true;
  b.UtcOffset = [] { return -30; };
  std::string text(b.Build()->Text());
  EXPECT_EQ(text,
            "AREA:TEST.ECHO\r\x01MSGID: 2:123/1.5 1234abcd\r\x01TZUTC: -0030\r\x01PID: Harbinet " HARBINET_VERSION "\r"
            "Hello\rBye\r--- Harbinet " HARBINET_VERSION "\r * Origin: My point (2:123/1.5)\rSEEN-BY: 123/1\r");
}

TEST_F(HBMailTest, GatewayLineAndTopt) {
  b.TargetArea = TTargetArea{"NETMAIL", false};
  b.GatewayAddress = u"bob@example.org";
  b.OrigAddr = {2, 123, 1, 0};
  b.DestAddr = {2, 1234, 10, 7};
  b.WithTear = b.WithOrigin = b.WithSeenBy = false;
  std::string text(b.Build()->Text());
  EXPECT_EQ(text, "TO: bob@example.org\r\x01INTL 2:1234/10 2:123/1\r\x01TOPT 7\r"
                  "\x01MSGID: 2:123/1 1234abcd\r\x01" "CHRS: IBMPC 2\r\x01TZUTC: 0100\rHello\rBye");
}

TEST_F(HBMailTest, OriginLineIsCutToFitSeventyEightCharacters) {
  b.OrigAddr = {2, 240, 123, 4};  // "2:240/123.4", 11 characters
  b.OriginText = std::u16string(100, u'o');
  std::string line = b.OriginLine();
  EXPECT_EQ(line, " * Origin: " + std::string(49, 'o') + " ... (2:240/123.4)");
  EXPECT_EQ(line.size(), 78u);
  b.OriginText = std::u16string(53, u'o');
  EXPECT_EQ(b.OriginLine(), " * Origin: " + std::string(53, 'o') + " (2:240/123.4)");
}

TEST_F(HBMailTest, Utf8NamesAreCutAtCharacterBoundaries) {
  b.TargetArea = TTargetArea{"NETMAIL", false};
  b.Charset = meUTF8;
  b.FromName = std::u16string(34, u'a') + u"\u00e4";   // 36 bytes in UTF-8
  b.Subject = std::u16string(69, u's') + u"\u20ac";    // 72 bytes in UTF-8
  b.OriginText = std::u16string(50, u'o') + u"\u20ac\u20ac";  // 56 bytes, room for 55
  std::unique_ptr<TMail> mail = b.Build();
  EXPECT_EQ(mail->StoredFromName(), std::string(34, 'a'));
  EXPECT_EQ(mail->Header.FromName.View(), std::string(34, 'a'));
  EXPECT_EQ(mail->StoredSubject(), std::string(69, 's'));
  EXPECT_EQ(mail->Header.Subject.View(), std::string(69, 's'));
  EXPECT_EQ(mail->OriginText(), std::string(50, 'o') + " ... (2:123/1.5)");
}

TEST_F(HBMailTest, FileAttachSubjectLosesItsDirectoryInTheStoredBytesOnly) {
  b.TargetArea = TTargetArea{"NETMAIL", false};
  b.Status = MailStatus::FileAttached;
  b.Subject = u"/home/ann/files/nodelist.zip";
  std::unique_ptr<TMail> mail = b.Build();
  EXPECT_EQ(mail->StoredSubject(), "nodelist.zip");
  EXPECT_EQ(mail->Header.Subject.View(), "/home/ann/files/nodelist.zip");
}

TEST_F(HBMailTest, ControlBytesNeverReachTheStoredMessage) {
  b.TargetArea = TTargetArea{"NETMAIL", false};
  b.WithTear = b.WithOrigin = b.WithSeenBy = false;
  b.ToName = u"Bob\0Jones"s;
  b.Subject = u"Te\x01st";
  // A NUL would end the packed message, a ^A forge a kludge.
  b.Lines = {u"one\0two"s, u"\x01" u"FAKE: kludge", u"tab\tstays", u"bell\x07\x1b[2J"};
  b.ReplyId = "2:5020/1 \r\x01" "abcdef01";
  std::unique_ptr<TMail> mail = b.Build();
  EXPECT_EQ(mail->StoredToName(), "BobJones");
  EXPECT_EQ(mail->StoredSubject(), "Test");
  EXPECT_EQ(std::string(mail->Text()),
            "\x01INTL 2:1234/10 2:123/1\r\x01" "FMPT 5\r\x01MSGID: 2:123/1.5 1234abcd\r"
            "\x01REPLY: 2:5020/1 abcdef01\r\x01" "CHRS: IBMPC 2\r\x01TZUTC: 0100\r"
            "onetwo\rFAKE: kludge\rtab\tstays\rbell[2J");
  EXPECT_EQ(mail->Bytes().find('\0', mail->Header.TextOffset), mail->Bytes().size() - 1);
}

TEST_F(HBMailTest, BuildNeedsATargetArea) { EXPECT_THROW(b.Build(), EHarbinet); }

TEST_F(HBMailTest, LoadFromMailPreparesAResend) {
  b.TargetArea = TTargetArea{"fido.ger", true};
  b.Lines = {u"First", u"", u"Last"};
  std::unique_ptr<TMail> mail = b.Build();
  mail->Header.Status = MailStatus::Unread;

  auto finder = [](std::string_view name) -> std::optional<TTargetArea> {
    if (name == "NETMAIL") return TTargetArea{"NETMAIL", false};
    if (name == "FIDO.GER") return TTargetArea{"FIDO.GER", true};
    return std::nullopt;
  };
  THBMail again;
  again.LoadFromMail(*mail, finder);
  ASSERT_TRUE(again.TargetArea);
  EXPECT_EQ(again.TargetArea->Name, "FIDO.GER");
  EXPECT_EQ(again.Lines, (std::vector<std::u16string>{u"First", u"", u"Last", u"SEEN-BY: 123/1"}));
  EXPECT_EQ(again.OriginText, u"My point");
  EXPECT_EQ(again.FromName, u"Ann Smith");
  EXPECT_EQ(again.ToName, u"Bob Jones");
  EXPECT_EQ(again.Subject, u"Test");
  EXPECT_EQ(again.OrigAddr, b.OrigAddr);
  EXPECT_EQ(again.Status, MailStatus::Unread);
  EXPECT_EQ(again.Charset, meIBMPC);

  THBMail unknown;
  unknown.LoadFromMail(*mail, [](std::string_view) { return std::optional<TTargetArea>(); });
  EXPECT_FALSE(unknown.TargetArea);
}

TEST_F(HBMailTest, LoadFromMailKeepsALastLineWithoutCrOnlyWhenNotEmpty) {
  b.TargetArea = TTargetArea{"NETMAIL", false};
  b.WithTear = b.WithOrigin = b.WithSeenBy = false;
  auto netmail = [](std::string_view) { return std::optional<TTargetArea>(TTargetArea{"NETMAIL", false}); };
  b.Lines = {u"One", u"Two"};
  THBMail again;
  again.LoadFromMail(*b.Build(), netmail);
  EXPECT_EQ(again.Lines, (std::vector<std::u16string>{u"One", u"Two"}));
  b.Lines = {u"One", u""};
  again.LoadFromMail(*b.Build(), netmail);
  EXPECT_EQ(again.Lines, (std::vector<std::u16string>{u"One"}));
}

TEST_F(HBMailTest, NewMacrosExpandOnceAndLinesAreRestored) {
  b.TargetArea = TTargetArea{"NETMAIL", false};
  b.Subject = u"%newsubject";
  b.Lines = {u"%newdestfirst/%neworigfirst %newdestaddr %neworigaddr %newarea %storedate %storetime",
             u"Re: %newsubject"};
  EXPECT_EQ(b.ExpandNewMacros(b.Lines[0]), u"Bob/Ann 2:1234/10 2:123/1.5 NETMAIL 09.03.24 7:05:03");
  std::unique_ptr<TMail> mail = b.BuildExpanded();
  EXPECT_EQ(mail->TextLines(true)[1], u"Re: %newsubject");
  EXPECT_EQ(b.Lines[1], u"Re: %newsubject");
  b.Subject = u"Plain";
  EXPECT_EQ(b.BuildExpanded()->TextLines(true)[1], u"Re: Plain");
}

TEST_F(HBMailTest, AssignLeavesGatewayAndSwitches) {
  b.TargetArea = TTargetArea{"NETMAIL", false};
  b.GatewayAddress = u"x@y";
  b.WithPid = true;
  b.WithTear = false;
  THBMail copy;
  copy.Assign(b);
  EXPECT_EQ(copy.FromName, b.FromName);
  EXPECT_EQ(copy.Lines, b.Lines);
  EXPECT_EQ(copy.OrigAddr, b.OrigAddr);
  EXPECT_TRUE(copy.TargetArea);
  EXPECT_TRUE(copy.GatewayAddress.empty());
  EXPECT_FALSE(copy.WithPid);
  EXPECT_TRUE(copy.WithTear);
}

TEST(FormatErrorMailTest, StandsInForAnUnreadableMessage) {
  std::unique_ptr<TMail> mail = BuildFormatErrorMail(TTargetArea{"FIDO.GER", true});
  EXPECT_EQ(mail->Header.BodyPos, -1);
  EXPECT_EQ(mail->Header.FromName.View(), "Messagebase Controller");
  EXPECT_EQ(mail->Header.ToName.View(), "Current User");
  EXPECT_EQ(mail->Header.Subject.View(), "Messagebase Format Error");
  EXPECT_EQ(mail->TextLines(true), (std::vector<std::u16string>{
                                       u"This Message contains invalid data (CRC failure).",
                                       u"Please delete the message."}));
}

}  // namespace

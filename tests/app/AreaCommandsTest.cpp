// "harbinet area list" and "harbinet area read" in real processes, on a
// profile never opened in the window and on one with stored messages.
#include <gtest/gtest.h>

#include <fstream>

#include "FileText.h"
#include "BaseProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "core/TextHelpers.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/text/Charset.h"

namespace fs = std::filesystem;

namespace {
std::unique_ptr<TMail> Message(uint8_t charset, const std::u16string& from, const std::u16string& subject,
                               const std::u16string& line, uint16_t status) {
  THBMail builder;
  builder.TargetArea = TTargetArea{"RU.FIDO", true};
  builder.Charset = charset;
  builder.FromName = from;
  builder.ToName = u"All";
  builder.Subject = subject;
  builder.Lines = {line};
  builder.OrigAddr = TFidoAddr{2, 5020, 1, 0};
  builder.OriginText = u"Test";
  builder.Status = status;
  std::unique_ptr<TMail> mail = builder.Build();
  mail->Header.Status = status;
  return mail;
}

// A profile with the area RU.FIDO (default character set CP866) holding a
// read CP866 message, an unread Latin-1 one and an unread one that names no
// character set (CP866 bytes). It has been started before: its language is
// stored.
void CreateProfile(const fs::path& home) {
  TBaseProfile profile(home);
  TArea* area = &profile.AddEcho("RU.FIDO", [](TAreaSettings& s) { s.DefaultEncoding = meCP866; });
  area->AddMessage(Message(meCP866, u"Иван Петров", u"Привет", u"Привет, мир!", 0));
  area->AddMessage(Message(meLatin1, u"Jürgen", u"Grüße", u"Schöne Grüße", MailStatus::Unread));
  const std::string noCharset = StoredBytes("\x01MSGID: 2:5020/1 1\r" + EncodeCharset(u"Без кодировки", meCP866) + "\r");
  area->AddMessage(std::make_unique<TMail>(noCharset, TMailHeader{}));
  // A received message may carry control bytes that the builder never writes.
  auto escape = std::make_unique<TMail>(StoredBytes("\x01MSGID: 2:5020/1 2\r\x1b[2J\r"), TMailHeader{});
  escape->Header.Status = MailStatus::Unread;
  area->AddMessage(std::move(escape));
  ASSERT_TRUE(area->Flush(false));
  profile.Save();
}
}  // namespace

TEST(AreaCommands, ListOnAProfileNeverOpenedShowsTheFixedAreas) {
  TTempDir home;
  CreateEmptyProfile(home.Path());
  TProcessResult result = Harbinet(home.Path(), {"area", "list"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out,
            "AREA     TYP      NACHRICHTEN  UNGELESEN\n"
            "NETMAIL  netmail            0          0\n"
            "DUPES    dupes              0          0\n"
            "BAD      badmail            0          0\n");
}

TEST(AreaCommands, ListAndReadMessagesDecodedToUtf8) {
  TTempDir home;
  CreateProfile(home.Path());
  const std::string configBefore = ReadFileText(home.Path() / "harbinet.reg");

  TProcessResult list = Harbinet(home.Path(), {"area", "list"});
  ASSERT_EQ(list.Status, 0) << list.Err;
  EXPECT_NE(list.Out.find("RU.FIDO  echomail            4          2\n"), std::string::npos) << list.Out;

  TProcessResult first = Harbinet(home.Path(), {"area", "read", "ru.fido", "1"});
  ASSERT_EQ(first.Status, 0) << first.Err;
  EXPECT_NE(first.Out.find("Area:         RU.FIDO (Nachricht 1 von 4)\n"), std::string::npos) << first.Out;
  EXPECT_NE(first.Out.find("Von:          Иван Петров, 2:5020/1\n"), std::string::npos) << first.Out;
  EXPECT_NE(first.Out.find("Betreff:      Привет\n"), std::string::npos);
  EXPECT_NE(first.Out.find("Zeichensatz:  " + Utf16ToUtf8(CharsetDisplayName(meCP866)) + "\n"), std::string::npos);
  EXPECT_NE(first.Out.find("\n@CHRS: " + CharsetName(meCP866) + "\n"), std::string::npos) << first.Out;
  EXPECT_NE(first.Out.find("\n@MSGID: 2:5020/1 "), std::string::npos);
  EXPECT_NE(first.Out.find("\nПривет, мир!\n"), std::string::npos);
  EXPECT_EQ(first.Out.find("0:0/0"), std::string::npos) << "echomail has no receiver address";

  // Without a number: the first unread message.
  TProcessResult unread = Harbinet(home.Path(), {"area", "read", "RU.FIDO"});
  ASSERT_EQ(unread.Status, 0) << unread.Err;
  EXPECT_NE(unread.Out.find("(Nachricht 2 von 4)"), std::string::npos);
  EXPECT_NE(unread.Out.find("Betreff:      Grüße\n"), std::string::npos);
  EXPECT_NE(unread.Out.find("\nSchöne Grüße\n"), std::string::npos);
  EXPECT_NE(unread.Out.find("Status:       ungelesen\n"), std::string::npos);

  // A message without a character set of its own is read in the area's one.
  TProcessResult plain = Harbinet(home.Path(), {"area", "read", "RU.FIDO", "3"});
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  EXPECT_NE(plain.Out.find("\nБез кодировки\n"), std::string::npos) << plain.Out;

  // Escape sequences of a message never reach the terminal.
  TProcessResult escape = Harbinet(home.Path(), {"area", "read", "RU.FIDO", "4", "--keep-unread"});
  ASSERT_EQ(escape.Status, 0) << escape.Err;
  EXPECT_EQ(escape.Out.find('\x1b'), std::string::npos);
  EXPECT_NE(escape.Out.find("\n^[[2J\n"), std::string::npos);

  // Reading marks the message read (message 2), unless --keep-unread
  // (message 4); the configuration stays as it was.
  EXPECT_EQ(ReadFileText(home.Path() / "harbinet.reg"), configBefore);
  EXPECT_NE(Harbinet(home.Path(), {"area", "list"}).Out.find("RU.FIDO  echomail            4          1\n"),
            std::string::npos);
  TProcessResult next = Harbinet(home.Path(), {"area", "read", "RU.FIDO"});
  EXPECT_NE(next.Out.find("(Nachricht 4 von 4)"), std::string::npos) << next.Out;
}

TEST(AreaCommands, CatchupMarksEveryMessageRead) {
  TTempDir home;
  CreateProfile(home.Path());
  TProcessResult catchup = Harbinet(home.Path(), {"area", "catchup", "ru.fido"});
  ASSERT_EQ(catchup.Status, 0) << catchup.Err;
  EXPECT_EQ(catchup.Out, "RU.FIDO: 4 Nachrichten als gelesen markiert\n");
  EXPECT_NE(Harbinet(home.Path(), {"area", "list"}).Out.find("RU.FIDO  echomail            4          0\n"),
            std::string::npos);
}

TEST(AreaCommands, ReadFindsAnAreaByTheNameTheListPrintsAndByItsStoredBytes) {
  TTempDir home;
  {
    TBaseProfile profile(home.Path());
    TArea& area = profile.AddEcho("\xC4RGER.GER");
    area.AddMessage(Message(meLatin1, u"Jürgen", u"Ärger", u"Viel Ärger", MailStatus::Unread));
    ASSERT_TRUE(area.Flush(false));
    profile.Save();
  }
  TProcessResult list = Harbinet(home.Path(), {"area", "list"});
  ASSERT_EQ(list.Status, 0) << list.Err;
  EXPECT_NE(list.Out.find("\nÄRGER.GER  echomail"), std::string::npos) << list.Out;
  for (const std::string name : {"ÄRGER.GER", "Ärger.Ger", "\xC4RGER.GER", "\xC4rger.ger"}) {
    TProcessResult read = Harbinet(home.Path(), {"area", "read", name});
    EXPECT_EQ(read.Status, 0) << name << ": " << read.Err;
    EXPECT_NE(read.Out.find("Area:         ÄRGER.GER (Nachricht 1 von 1)\n"), std::string::npos) << name;
  }
}

TEST(AreaCommands, WrongAreasNumbersAndArguments) {
  TTempDir home;
  CreateProfile(home.Path());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"area", "read", "NOWHERE"}, 1, "Es gibt keine Area \"NOWHERE\""},
      {{"area", "read", "RU.FIDO", "5"}, 1, "Die Area RU.FIDO hat 4 Nachrichten, nicht 5"},
      {{"area", "read", "NETMAIL"}, 1, "Die Area NETMAIL hat keine Nachrichten"},
      {{"area", "read", "RU.FIDO", "0"}, 2, "\"0\" ist keine Nachrichtennummer"},
      {{"area", "read", "RU.FIDO", "2x"}, 2, "\"2x\" ist keine Nachrichtennummer"},
      {{"area"}, 2, "Aufruf: harbinet area list"},
      {{"area", "list", "extra"}, 2, "Aufruf: harbinet area list"},
      {{"area", "catchup"}, 2, "Aufruf: harbinet area list"},
      {{"area", "catchup", "NOWHERE"}, 1, "Es gibt keine Area \"NOWHERE\""},
  };
  for (const Case& c : cases) {
    TProcessResult result = Harbinet(home.Path(), c.args);
    EXPECT_EQ(result.Status, c.status) << c.args.back();
    EXPECT_NE(result.Err.find(c.error), std::string::npos) << result.Err;
    EXPECT_TRUE(result.Out.empty()) << result.Out;
  }
}

TEST(AreaCommands, HelpNamesTheAreaCommands) {
  TProcessResult help = RunProcess({Program, "--help"}, {BuiltInTexts});
  EXPECT_NE(help.Out.find("area read AREA [N]"), std::string::npos);
  EXPECT_NE(help.Out.find("Kludge-Zeilen beginnen mit @"), std::string::npos);
}

// "harbinet search" in real processes: matches as tab-separated lines,
// texts decoded per message, the exit statuses and the usage errors.
#include <gtest/gtest.h>

#include "BaseProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "core/TextHelpers.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/text/Charset.h"

namespace fs = std::filesystem;

namespace {
// Stored bytes of a message with a MSGID, written on 5 Jan 1999, whose
// names, subject and text are in `charset` (named by a CHRS kludge unless 0).
std::unique_ptr<TMail> Mail(uint8_t charset, const std::u16string& from, const std::u16string& subject,
                            const std::u16string& text, int serial) {
  // A message without CHRS holds CP866 bytes, as the area's default says.
  const uint8_t encoding = charset ? charset : uint8_t{meCP866};
  const std::string chrs = charset ? "\x01" "CHRS: " + CharsetName(charset) + "\r" : "";
  auto mail = std::make_unique<TMail>(
      StoredBytes("\x01MSGID: 2:5020/1 " + std::to_string(serial) + "\r" + chrs + EncodeCharset(text, encoding),
                  "05 Jan 99  23:59:01", "All", EncodeCharset(from, encoding), EncodeCharset(subject, encoding)),
      TMailHeader{});
  mail->ParseIds();
  mail->RefreshNames();
  return mail;
}

// RU.FIDO (default character set CP866) and GER.TALK with messages in
// several character sets.
void CreateProfile(const fs::path& home) {
  TBaseProfile profile(home);
  TArea* ru = &profile.AddEcho("RU.FIDO", [](TAreaSettings& s) { s.DefaultEncoding = meCP866; });
  ru->AddMessage(Mail(meCP866, u"Иван Петров", u"Привет", u"Журнал за неделю", 1));
  ru->AddMessage(Mail(meUTF8, u"Olga", u"Re: Привет", u"ЖУРНАЛ\tи\x1b[2J", 2));
  ru->AddMessage(Mail(0, u"Пётр", u"Без кодировки", u"журнал без CHRS", 3));
  ru->AddMessage(Mail(meUTF8, u"Nobody", u"Other", u"nothing here", 4));
  // A received message may carry control bytes in its names and subject.
  ru->AddMessage(Mail(meUTF8, u"Evil\x1b[31m", u"tab\there", u"needle", 6));
  ASSERT_TRUE(ru->Flush(false));
  TArea& ger = profile.AddEcho("GER.TALK");
  ger.AddMessage(Mail(meLatin1, u"Jürgen Müller", u"Grüße", u"Schöne Grüße aus Köln", 5));
  ASSERT_TRUE(ger.Flush(false));
  profile.Save();
}
}  // namespace

TEST(SearchCommand, PrintsOneTabSeparatedLinePerMatch) {
  TTempDir home;
  CreateProfile(home.Path());
  const std::string written = "\t1999-01-05 23:59:01\t";
  TProcessResult cyrillic = Harbinet(home.Path(), {"search", "--text", "журнал"});
  ASSERT_EQ(cyrillic.Status, 0) << cyrillic.Err;
  EXPECT_EQ(cyrillic.Out, "RU.FIDO\t1" + written + "Иван Петров\tAll\tПривет\n" +
                              "RU.FIDO\t2" + written + "Olga\tAll\tRe: Привет\n" +
                              "RU.FIDO\t3" + written + "Пётр\tAll\tБез кодировки\n");

  TProcessResult german = Harbinet(home.Path(), {"search", "--from", "MÜLLER", "--area", "ger.talk"});
  ASSERT_EQ(german.Status, 0) << german.Err;
  EXPECT_EQ(german.Out, "GER.TALK\t1" + written + "Jürgen Müller\tAll\tGrüße\n");

  TProcessResult limited = Harbinet(home.Path(), {"search", "--subject", "привет", "--limit", "1"});
  ASSERT_EQ(limited.Status, 0) << limited.Err;
  EXPECT_EQ(limited.Out, "RU.FIDO\t1" + written + "Иван Петров\tAll\tПривет\n");

  TProcessResult dated = Harbinet(home.Path(), {"search", "--since", "1999-01-05", "--until", "1999-01-05",
                                                "--area", "GER.TALK"});
  ASSERT_EQ(dated.Status, 0) << dated.Err;
  EXPECT_EQ(dated.Out, "GER.TALK\t1" + written + "Jürgen Müller\tAll\tGrüße\n");
}

TEST(SearchCommand, NoMatchIsStatusOneAndBadArgumentsStatusTwo) {
  TTempDir home;
  CreateProfile(home.Path());
  TProcessResult none = Harbinet(home.Path(), {"search", "--text", "журнал", "--since", "1999-01-06"});
  EXPECT_EQ(none.Status, 1) << none.Err;
  EXPECT_EQ(none.Out, "");
  EXPECT_TRUE(Has(Harbinet(home.Path(), {"--help"}).Out, "  search [--area AREA ...]"));
  TProcessResult unknown = Harbinet(home.Path(), {"search", "--text", "x", "--area", "NO.SUCH"});
  EXPECT_EQ(unknown.Status, 1);
  EXPECT_NE(unknown.Err.find("NO.SUCH"), std::string::npos) << unknown.Err;
  const std::vector<std::vector<std::string>> usage = {
      {"search"},                                  // no criterion
      {"search", "--area", "RU.FIDO"},             // areas alone test nothing
      {"search", "--text"},                        // value missing
      {"search", "--text", "x", "--what", "y"},    // unknown option
      {"search", "--since", "1999-02-30"},         // no such day
      {"search", "--until", "5.1.1999"},           // not YYYY-MM-DD
      {"search", "--text", "x", "--limit", "0"},   // not a count
  };
  for (const auto& args : usage) {
    TProcessResult result = Harbinet(home.Path(), args);
    EXPECT_EQ(result.Status, 2) << args.back();
    EXPECT_EQ(result.Out, "") << args.back();
    EXPECT_FALSE(result.Err.empty()) << args.back();
  }
}

TEST(SearchCommand, MessageTextsNeverReachTheTerminalRaw) {
  TTempDir home;
  CreateProfile(home.Path());
  TProcessResult result = Harbinet(home.Path(), {"search", "--text", "needle"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out.find('\x1b'), std::string::npos);
  EXPECT_NE(result.Out.find("\tEvil^[[31m\tAll\ttab^Ihere\n"), std::string::npos) << result.Out;
}

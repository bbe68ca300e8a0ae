// The rules of writing answers, each as a table: the reply subject, the
// quote initials, quoting and re-wrapping, the stored form of a line and
// the character set check.
#include <gtest/gtest.h>

#include "msgbase/compose/QuoteInitials.h"
#include "msgbase/compose/Quoting.h"
#include "msgbase/compose/ReplySubject.h"
#include "msgbase/compose/StoredLines.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/storage/AreaSettings.h"
#include "msgbase/text/CharsetFit.h"
#include "msgbase/text/CharsetNames.h"
#include "core/TextHelpers.h"

namespace {

using Lines = std::vector<std::u16string>;

TEST(ReplySubject, CountsAnswers) {
  struct TCase {
    std::u16string subject;
    bool count;
    std::u16string expected;
  };
  const TCase cases[] = {
      {u"Test", true, u"Re: Test"},
      {u"Re: Test", true, u"Re^2: Test"},
      {u"RE^3:Test", true, u"Re^4: Test"},
      {u"Re^2: Re: Test", true, u"Re^4: Test"},
      {u"  re:   Test  ", true, u"Re^2: Test"},
      {u"Re^3: Test", false, u"Re: Test"},
      {u"Test", false, u"Re: Test"},
      {u"", true, u"Re: "},
      {u"Re^99999999999: x", true, u"Re^10000: x"},
      {u"Reply", true, u"Re: Reply"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReplySubject(c.subject, c.count), c.expected) << Utf16ToUtf8(c.subject);
}

TEST(QuoteInitials, FirstCharacterOfEachWordAtMostFive) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Hans Mustermann", u" HM> "},
      {u"Jo", u" J> "},
      {u"Hans M", u" HM> "},
      {u"A B C D E F G", u" ABCDE> "},
      {u"", u" > "},
      {u"   ", u" > "},
      {u"Jürgen\tÖzdemir", u" JÖ> "},
      {u"Иван Петров", u" ИП> "},
      {u"\U0001F600 Smile", u" \U0001F600S> "},
  };
  for (const auto& [name, prefix] : cases) EXPECT_EQ(QuoteInitialsPrefix(name), prefix);
}

TEST(Quoting, UnquotedGetInitialsQuotedOneMoreMarkBlankLinesStayBlank) {
  const std::vector<TQuoteParagraph> source{
      {u"", u"Hallo Welt"}, {u"", u""}, {u" HM> ", u"Hallo"}, {u" hm>> ", u"tief"}, {u">", u"bare"},
      {u" XY> ", u"   "},   {u"", u"a\x01" u"b"}};
  EXPECT_EQ(QuoteLines(source, u" AB> ", false),
            (Lines{u" AB> Hallo Welt", u"", u" HM>> Hallo", u" hm>>> tief", u" >> bare", u"", u" AB> a@b"}));
}

TEST(Quoting, CutsAtWordsWithinTheWidth) {
  std::u16string words;
  for (int i = 0; i < 20; ++i) words += u"word ";
  Lines lines = QuoteLines({{u"", words}}, u" AB> ", false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            u" AB> " + std::u16string(u"word word word word word word word word word word word word word word"));
  EXPECT_EQ(lines[1], u" AB> word word word word word word");
  for (const std::u16string& line : lines) EXPECT_LE(line.size(), QuoteLineWidth);
}

TEST(Quoting, LongWordsAndUrlsAreCutHardAndNeverLost) {
  const std::u16string url = u"https://example.org/" + std::u16string(150, u'x');
  Lines lines = QuoteLines({{u"", u"see " + url + u" ok"}}, u" AB> ", false);
  std::u16string joined;
  for (const std::u16string& line : lines) {
    ASSERT_TRUE(line.starts_with(u" AB> "));
    EXPECT_LE(line.size(), QuoteLineWidth);
    joined += line.substr(5);
  }
  EXPECT_EQ(lines.front(), u" AB> see");
  EXPECT_NE(joined.find(url), std::u16string::npos);
  EXPECT_TRUE(joined.ends_with(u"ok"));
}

TEST(Quoting, ALongRunOfQuoteMarksStillWrapsAtTheMinimumWidth) {
  const std::u16string marks(200, u'>');
  Lines lines = QuoteLines({{u" " + marks + u" ", std::u16string(50, u'z')}}, u" AB> ", true);
  const std::u16string prefix = u" " + marks + u"> ";
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], prefix + std::u16string(MinQuoteWidth, u'z'));
  EXPECT_EQ(lines[2], prefix + std::u16string(10, u'z'));
}

TEST(Quoting, RewrapJoinsLongLinesOfOnePrefixOnly) {
  const std::u16string long1 = u"This first line is long enough to start a joined paragraph";
  const std::u16string long2 = u"and this second one continues it with more words here";
  const std::vector<TQuoteParagraph> source{
      {u" HM> ", long1 + u"  "}, {u" hm> ", long2}, {u" HM> ", u"short end"}, {u" HM> ", u"not joined"},
      {u"", long1}, {u"", u"- a list item is never joined"},
      {u"", long1}, {u"", u"with\ttab"},
      {u"", u"short first line"}, {u"", long2}};
  std::vector<TQuoteParagraph> joined = JoinParagraphs(source);
  ASSERT_EQ(joined.size(), 8u);
  EXPECT_EQ(joined[0], (TQuoteParagraph{u" HM> ", long1 + u" " + long2 + u" short end"}));
  EXPECT_EQ(joined[1].Text, u"not joined");
  EXPECT_EQ(joined[3].Text, u"- a list item is never joined");
  EXPECT_EQ(joined[5].Text, u"with\ttab");
  EXPECT_EQ(joined[6].Text, u"short first line");
  EXPECT_EQ(joined[7].Text, long2);

  Lines quoted = QuoteLines(source, u" AB> ", true);
  EXPECT_EQ(quoted[0], u" HM>> " + long1 + u" and this");
  EXPECT_EQ(quoted[1], u" HM>> second one continues it with more words here short end");
  for (const std::u16string& line : quoted) EXPECT_LE(line.size(), QuoteLineWidth);
}

TEST(Quoting, SourceLeavesOutKludgesTearOriginAndSeenBy) {
  TMail mail = MailWithText("AREA:TEST\r\x01MSGID: 2:1/1 1\rHallo\r HM> zitiert\r\r--- tear\r * Origin: x (2:1/1)\r"
                            "SEEN-BY: 1/1\r\x01PATH: 1/1\r");
  EXPECT_EQ(QuoteSource(mail, 2), (std::vector<TQuoteParagraph>{{u"", u"Hallo"}, {u" HM> ", u"zitiert"}, {u"", u""}}));
}

TEST(Quoting, ForwardKeepsEachLeadAndCutsAtEighty) {
  const std::u16string text(100, u'f');
  EXPECT_EQ(ForwardLines({{u" HM> ", text}, {u"", u""}, {u"", u"plain"}}),
            (Lines{u" HM> " + std::u16string(75, u'f'), u" HM> " + std::u16string(25, u'f'), u"", u"plain"}));
}

TEST(StoredLine, ConvertsAndProtectsLineStarts) {
  TAreaSettings all;  // tabs, umlauts and sharp s are converted by default
  TAreaSettings none;
  none.TabsToSpaces = none.NoUmlaute = none.NoSZ = false;
  const std::tuple<std::u16string, const TAreaSettings*, std::u16string> cases[] = {
      {u"a\tb", &all, u"a       b"},
      {u"12345678\tx", &all, u"12345678        x"},
      {u"ä\tx", &all, u"ae       x"},
      {u"Grüße aus Köln, Ähre Übel Öl", &all, u"Gruesse aus Koeln, Aehre Uebel Oel"},
      {u"Grüße\t", &none, u"Grüße\t"},
      {u"--- tear", &all, u"-+- tear"},
      {u" * Origin: fake (1:1/1)", &all, u" @ Origin: fake (1:1/1)"},
      {u"SEEN-BY: 1/1", &all, u"SEEN!BY:1/1"},
      {u"AREA:FAKE", &all, u"@REA:FAKE"},
      {u"\x01" u"FAKE", &all, u"@FAKE"},
      {u"text --- AREA: SEEN-BY: ", &all, u"text --- AREA: SEEN-BY: "},
  };
  for (const auto& [line, settings, expected] : cases) EXPECT_EQ(StoredLine(line, *settings), expected);
}

TEST(CharsetFit, NamesTheFirstCharacterThatDoesNotFit) {
  EXPECT_FALSE(FirstUnfitCharacter(u"Grüße?", meIBMPC));
  EXPECT_FALSE(FirstUnfitCharacter(u"Привет \U0001F600", meUTF8));
  EXPECT_FALSE(FirstUnfitCharacter(u"Привет", meCP866));
  std::optional<TUnfitCharacter> unfit = FirstUnfitCharacter(u"Gruß Привет", meLatin1);
  ASSERT_TRUE(unfit);
  EXPECT_EQ(unfit->Position, 5u);
  EXPECT_EQ(unfit->Character, u"П");
  unfit = FirstUnfitCharacter(u"ok \U0001F600", meCP1252);
  ASSERT_TRUE(unfit);
  EXPECT_EQ(unfit->Position, 3u);
  EXPECT_EQ(unfit->Character, u"\U0001F600");
}

}  // namespace

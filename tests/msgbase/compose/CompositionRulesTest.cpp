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

// Each original line keeps its break unless it is too long for the quote
// width; then, with re-wrapping, the rest of its cut goes before the next
// line that continues it.
TEST(Quoting, KeepsLineBreaksAndCarriesOnlyTheRestOfLongLines) {
  const std::u16string question = u"Does anybody still run a node on real hardware?";
  const std::u16string long1 = u"This first line is long enough that it no longer fits once it is quoted with";
  const std::u16string long2 = u"its initials, so its last words go before this one";
  const std::u16string huge(100, u'x');
  struct TCase {
    const char* name;
    std::vector<TQuoteParagraph> source;
    Lines rewrapped, kept;  // kept: with re-wrapping off
  } cases[] = {
      {"short lines keep their breaks",
       {{u" HM> ", question}, {u" HM> ", question}, {u"", u"Short one"}, {u"", u"short two"}},
       {u" HM>> " + question, u" HM>> " + question, u" AB> Short one", u" AB> short two"},
       {u" HM>> " + question, u" HM>> " + question, u" AB> Short one", u" AB> short two"}},
      {"a long line carries its rest into the next",
       {{u"", long1}, {u"", long2}, {u"", u""}, {u"", u"Next paragraph"}},
       {u" AB> This first line is long enough that it no longer fits once it is quoted",
        u" AB> with its initials, so its last words go before this one", u"", u" AB> Next paragraph"},
       {u" AB> This first line is long enough that it no longer fits once it is quoted", u" AB> with",
        u" AB> " + long2, u"", u" AB> Next paragraph"}},
      {"the rest stays its own line before another prefix, a blank line or the end",
       {{u"", long1}, {u" HM> ", u"quoted"}, {u"", long1}, {u"", u""}, {u"", long1}},
       {u" AB> This first line is long enough that it no longer fits once it is quoted", u" AB> with",
        u" HM>> quoted", u" AB> This first line is long enough that it no longer fits once it is quoted",
        u" AB> with", u"", u" AB> This first line is long enough that it no longer fits once it is quoted",
        u" AB> with"},
       {}},
      {"nested quotes keep their depth and join only their own depth",
       {{u" HM>> ", long1}, {u" hm>> ", u"same depth"}, {u" HM> ", u"one less"}},
       {u" HM>>> This first line is long enough that it no longer fits once it is quoted",
        u" hm>>> with same depth", u" HM>> one less"},
       {}},
      {"a signature, a list item, an indented or tabbed line starts its own line",
       {{u"", long1}, {u"", u"-- "}, {u"", long1}, {u"", u"- item"}, {u"", long1}, {u"", u"  indented"},
        {u"", long1}, {u"", u"with\ttab"}},
       {u" AB> This first line is long enough that it no longer fits once it is quoted", u" AB> with", u" AB> --",
        u" AB> This first line is long enough that it no longer fits once it is quoted", u" AB> with",
        u" AB> - item", u" AB> This first line is long enough that it no longer fits once it is quoted",
        u" AB> with", u" AB>   indented",
        u" AB> This first line is long enough that it no longer fits once it is quoted", u" AB> with",
        u" AB> with\ttab"},
       {}},
      {"a word longer than the width is cut hard and its rest carried",
       {{u"", huge}, {u"", u"end"}},
       {u" AB> " + huge.substr(0, 73), u" AB> " + huge.substr(73) + u" end"},
       {u" AB> " + huge.substr(0, 73), u" AB> " + huge.substr(73), u" AB> end"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines rewrapped = QuoteLines(c.source, u" AB> ", true);
    EXPECT_EQ(rewrapped, c.rewrapped);
    for (const std::u16string& line : rewrapped) EXPECT_LE(line.size(), QuoteLineWidth);
    if (!c.kept.empty()) {
      EXPECT_EQ(QuoteLines(c.source, u" AB> ", false), c.kept);
    }
  }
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
  TAreaSettings asked;  // the user asked for every conversion
  asked.TabsToSpaces = asked.NoUmlaute = asked.NoSZ = true;
  TAreaSettings fresh;  // a new area converts tabs only
  TAreaSettings onlySZ;
  onlySZ.NoSZ = true;
  const std::tuple<std::u16string, const TAreaSettings*, uint8_t, std::u16string> cases[] = {
      {u"a\tb", &asked, meIBMPC, u"a       b"},
      {u"12345678\tx", &asked, meIBMPC, u"12345678        x"},
      {u"ä\tx", &asked, meCP866, u"ae       x"},
      // The letters stay where the character set holds them, asked or not.
      {u"Grüße aus Köln, Ähre Übel Öl", &asked, meIBMPC, u"Grüße aus Köln, Ähre Übel Öl"},
      {u"Grüße aus Köln, Ähre Übel Öl", &asked, meLatin1, u"Grüße aus Köln, Ähre Übel Öl"},
      {u"Grüße aus Köln, Ähre Übel Öl", &asked, meUTF8, u"Grüße aus Köln, Ähre Übel Öl"},
      // Respelled only where the set lacks them and the area asks for it.
      {u"Grüße aus Köln, Ähre Übel Öl", &asked, meCP866, u"Gruesse aus Koeln, Aehre Uebel Oel"},
      {u"Grüße äöü", &onlySZ, meCP866, u"Grüsse äöü"},
      {u"Grüße\t", &fresh, meCP866, u"Grüße   "},
      {u"smörgåsbord", &asked, meCP866, u"smoergåsbord"},
      {u"--- tear", &asked, meIBMPC, u"-+- tear"},
      {u" * Origin: fake (1:1/1)", &fresh, meIBMPC, u" @ Origin: fake (1:1/1)"},
      {u"SEEN-BY: 1/1", &fresh, meIBMPC, u"SEEN!BY:1/1"},
      {u"AREA:FAKE", &fresh, meIBMPC, u"@REA:FAKE"},
      {u"\x01" u"FAKE", &fresh, meIBMPC, u"@FAKE"},
      {u"text --- AREA: SEEN-BY: ", &fresh, meIBMPC, u"text --- AREA: SEEN-BY: "},
  };
  for (const auto& [line, settings, charset, expected] : cases)
    EXPECT_EQ(StoredLine(line, *settings, charset), expected) << Utf16ToUtf8(line) << " in " << int{charset};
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

// The body rendering rules of the reading pane: markup, line classes,
// colours, kludge hiding, ROT-13 and the ESC guard.
#include "msgbase/view/MessageRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msgbase/text/CharsetNames.h"

namespace {

// Runs written compactly: <b>…</b>, <i>…</i>, <u>…</u> around styled text,
// nested styles as nested tags in the order bold, italic, underline.
std::string Notation(const std::vector<TStyledRun>& runs) {
  std::string out;
  for (const TStyledRun& run : runs) {
    std::string open, close;
    if (run.Style & TextStyle::Bold) open += "<b>", close = "</b>" + close;
    if (run.Style & TextStyle::Italic) open += "<i>", close = "</i>" + close;
    if (run.Style & TextStyle::Underline) open += "<u>", close = "</u>" + close;
    out += open;
    for (char16_t c : run.Text) out += c < 0x80 ? static_cast<char>(c) : '?';
    out += close;
  }
  return out;
}

std::string Styled(const std::string& line) {
  return Notation(TMessageRenderer::ApplyTextStyles(std::u16string(line.begin(), line.end())));
}

std::string Plain(const TRenderedParagraph& p) {
  std::string out;
  for (char16_t c : p.PlainText()) out += static_cast<char>(c);
  return out;
}

std::vector<TRenderedParagraph> Render(const std::string& text, TRenderOptions options = {}) {
  return TMessageRenderer(options).Render(text, 2);
}

TEST(MessageRendererTest, MarkupPairsFollowTheValidityRules) {
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {"*bold*", "<b>bold</b>"},
      {"2*3*4", "2*3*4"},
      {"a*b", "a*b"},
      {"*two words*", "<b>two words</b>"},
      {"* spaced*", "* spaced*"},
      {"*.dot*", "*.dot*"},
      {"(/italic/)", "(<i>italic</i>)"},
      {"_x_", "<u>x</u>"},
      {"*a   b*", "*a   b*"},
      {"*a  b*", "<b>a  b</b>"},
      {"*a\tb*", "*a\tb*"},
      {"*...*", "*...*"},
      {"**", "**"},
      {"*x*y", "*x*y"},
      {"say *hi*, then _go_.", "say <b>hi</b>, then <u>go</u>."},
      {"//both//", "<i>both</i>"},
      {"see /usr/bin/ here", "see /usr/bin/ here"},
      {"a /path/, b", "a <i>path</i>, b"},
      {"*_nested_*", "<b><u>nested</u></b>"},
      {"_*a* b_", "<b><u>a</u></b><u> b</u>"},
      // A failed pair's closing marker opens the next pair.
      {"*a *b* c", "*a <b>b</b> c"},
      // The earliest opening wins; at the same position "//" beats "/".
      {"_u_ *b*", "<u>u</u> <b>b</b>"},
      {"[*x*]", "[<b>x</b>]"},
      {"\xC4*\xE4*", "\xC4*\xE4*"},
      {"*\xC4*", "<b>\xC4</b>"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    std::u16string wide;
    for (unsigned char ch : line) wide += static_cast<char16_t>(ch);
    std::string got = Notation(TMessageRenderer::ApplyTextStyles(wide));
    std::string expected;
    for (unsigned char ch : std::string(c.expected)) expected += ch < 0x80 ? static_cast<char>(ch) : '?';
    EXPECT_EQ(got, expected) << "line: " << c.line;
  }
}

TEST(MessageRendererTest, LongLinesFullOfFailedPairsStillStyleTheirEnd) {
  std::string line;
  for (int i = 0; i < 20000; ++i) line += "*a _b /c ";
  line += "*end*";
  std::string styled = Styled(line);
  EXPECT_EQ(styled.substr(styled.size() - 10), "<b>end</b>");
}

TEST(MessageRendererTest, LinesAreClassifiedAndColoured) {
  auto paragraphs = Render(
      "\x01MSGID: 2:1/2 1234\r"
      "Hello\r\n"
      " AB> quoted *x*\r"
      ">>> deep\r"
      "a>b not a quote\r"
      "12345678> too far\r"
      "--- tear\r"
      " * Origin: here (2:1/2)\r"
      "SEEN-BY: 1/2 3\r",
      {.ShowKludges = true});
  ASSERT_EQ(paragraphs.size(), 9u);
  struct Expect {
    TParagraphColour colour;
    const char* prefix;
    int level;
    const char* text;
  } expected[] = {
      {TParagraphColour::Kludge, "", 0, "@MSGID: 2:1/2 1234"},
      {TParagraphColour::Text, "", 0, "Hello"},
      {TParagraphColour::Quote, " AB> ", 1, " AB> quoted *x*"},
      {TParagraphColour::Quote, ">>> ", 3, ">>> deep"},
      {TParagraphColour::Text, "", 0, "a>b not a quote"},
      {TParagraphColour::Text, "", 0, "12345678> too far"},
      {TParagraphColour::Kludge, "", 0, "--- tear"},
      {TParagraphColour::Kludge, "", 0, " * Origin: here (2:1/2)"},
      {TParagraphColour::Kludge, "", 0, "SEEN-BY: 1/2 3"},
  };
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(paragraphs[i].Colour, expected[i].colour);
    EXPECT_EQ(paragraphs[i].QuotePrefix, std::u16string(expected[i].prefix, expected[i].prefix + std::strlen(expected[i].prefix)));
    EXPECT_EQ(paragraphs[i].QuoteLevel, expected[i].level);
    EXPECT_EQ(Plain(paragraphs[i]), expected[i].text);
  }
}

TEST(MessageRendererTest, OriginAndTearKeepTheTextColourBeforeMoreText) {
  auto paragraphs = Render(" * Origin: early\r--- early\rmore text\r * Origin: late\r");
  ASSERT_EQ(paragraphs.size(), 4u);
  EXPECT_EQ(paragraphs[0].Colour, TParagraphColour::Text);
  EXPECT_EQ(paragraphs[1].Colour, TParagraphColour::Text);
  EXPECT_EQ(paragraphs[3].Colour, TParagraphColour::Kludge);
}

TEST(MessageRendererTest, HiddenKludgesDropOnlyUnquotedKludgeLines) {
  const std::string body =
      "AREA:TEST\r\x01PID: x\rtext\r XY> SEEN-BY: 1/2\rAREA:AGAIN\rSEEN-BY:1/2\r * Origin: o\rSEEN-BY: 1/2\r";
  std::vector<std::string> shown;
  for (const auto& p : Render(body)) shown.push_back(Plain(p));
  EXPECT_EQ(shown, (std::vector<std::string>{"text", " XY> SEEN-BY: 1/2", " * Origin: o"}));

  auto all = Render(body, {.ShowKludges = true});
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[0].Colour, TParagraphColour::Kludge);  // AREA: as the first line
  EXPECT_EQ(all[4].Colour, TParagraphColour::Text);    // AREA: further down is a text line
}

TEST(MessageRendererTest, MarkupAppliesToTextOriginAndTearOnlyWhenSwitchedOn) {
  const std::string body = "*b* text\r > *q*\r--- *t*\r * Origin: *o*\r\x01KL: *k*\r";
  std::vector<std::string> off, on;
  for (const auto& p : Render(body, {.ShowKludges = true})) off.push_back(Notation(p.Runs));
  for (const auto& p : Render(body, {.ShowKludges = true, .TextStyles = true})) on.push_back(Notation(p.Runs));
  EXPECT_EQ(off, (std::vector<std::string>{"*b* text", "*q*", "--- *t*", " * Origin: *o*", "@KL: *k*"}));
  EXPECT_EQ(on, (std::vector<std::string>{"<b>b</b> text", "<b>q</b>", "--- <b>t</b>", " * Origin: <b>o</b>",
                                          "@KL: *k*"}));
}

TEST(MessageRendererTest, EscIsABlankAndNeverAStyle) {
  auto paragraphs = Render("a\x1B\x01" "b\x1B*c*\r", {.TextStyles = true});
  ASSERT_EQ(paragraphs.size(), 1u);
  EXPECT_EQ(Notation(paragraphs[0].Runs), "a \x01" "b <b>c</b>");
}

TEST(MessageRendererTest, Rot13RotatesOnlyAsciiLettersAndTwiceRestores) {
  const std::string text = "Hello, World! \xC4\xE4 zZ 123";
  EXPECT_EQ(TMessageRenderer::Rot13(text), "Uryyb, Jbeyq! \xC4\xE4 mM 123");
  EXPECT_EQ(TMessageRenderer::Rot13(TMessageRenderer::Rot13(text)), text);
  auto paragraphs = Render("Uryyb\r", {.Rot13 = true});
  ASSERT_EQ(paragraphs.size(), 1u);
  EXPECT_EQ(Plain(paragraphs[0]), "Hello");
}

TEST(MessageRendererTest, LinesEndAtCrWithAnOptionalLfAndDecodeWithTheCharset) {
  std::vector<std::string> lines;
  for (const auto& p : Render("one\r\ntwo\r\rthree")) lines.push_back(Plain(p));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three"}));
  EXPECT_TRUE(Render("").empty());

  auto cp437 = TMessageRenderer({}).Render("\x84\r", meIBMPC);
  auto utf8 = TMessageRenderer({}).Render("\xC3\xA4\r", meUTF8);
  ASSERT_EQ(cp437.size(), 1u);
  ASSERT_EQ(utf8.size(), 1u);
  EXPECT_EQ(cp437[0].PlainText(), u"\u00E4");
  EXPECT_EQ(utf8[0].PlainText(), u"\u00E4");
}

}  // namespace

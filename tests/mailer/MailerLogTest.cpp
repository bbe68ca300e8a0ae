// The session log stays bounded whatever a remote sends: a flood of lines
// keeps the first and the last ones and counts the rest, a long line is
// cut, control characters are escaped, and the remote's words stop
// reaching the view once the first lines are full while this system's
// own lines still do.
#include <gtest/gtest.h>

#include "mailer/MailerLog.h"

namespace {

class TCountingView : public TMailerLogView {
public:
  void LogLine(const std::u16string& line) override {
    ++Lines;
    Last = line;
  }
  size_t Lines = 0;
  std::u16string Last;
};

TEST(MailerLog, AFloodKeepsTheFirstAndLastLinesAndCountsTheRest) {
  TCountingView view;
  TMailerLog log(&view);
  const size_t flood = TMailerLog::MaxHeadLines + TMailerLog::TailLines + 5000;
  for (size_t i = 0; i < flood; ++i) log.AddText("BNUL", std::u16string(20000, u'x'));
  log.Add("DISC", "MSG_Disconnected");
  const std::vector<std::u16string> lines = log.Lines();
  ASSERT_EQ(lines.size(), TMailerLog::MaxHeadLines + 1 + TMailerLog::TailLines);
  for (const std::u16string& line : lines) EXPECT_LT(line.size(), TMailerLog::MaxLineLength + 40);
  EXPECT_EQ(lines[TMailerLog::MaxHeadLines], u"5001 weitere Zeilen nicht aufgenommen");
  EXPECT_TRUE(lines.back().ends_with(u"DISC Verbindung getrennt")) ;
  EXPECT_EQ(view.Lines, TMailerLog::MaxHeadLines + 1);
  EXPECT_TRUE(view.Last.ends_with(u"Verbindung getrennt"));
  log.Clear();
  EXPECT_TRUE(log.Lines().empty());
}

TEST(MailerLog, ControlCharactersAreEscapedAndLongTextsCut) {
  struct TCase {
    std::u16string Text, Shown;
  } const cases[] = {
      {u"plain text", u"plain text"},
      {u"\x1b[2Jclear", u"\\x1b[2Jclear"},
      {u"bell\x07 cr\r lf\n del\x7f csi\x9b", u"bell\\x07 cr\\x0d lf\\x0a del\\x7f csi\\x9b"},
      {u"Umlaut \u00e4 stays", u"Umlaut \u00e4 stays"},
      {u"abcdef", u"abc..."},
  };
  for (const TCase& c : cases) EXPECT_EQ(EscapedText(c.Text, c.Text == u"abcdef" ? 3 : 100), c.Shown);
}

}  // namespace

// The message editor's text: quote prefixes, re-wrapping, Enter in a quote,
// Tab, ROT-13, deleting lines and inserting text files.
#include <QTextBlock>
#include <fstream>

#include "MessageEditorSupport.h"
#include "ui/editor/QuotePrefix.h"
#include "ui/editor/Reflow.h"

namespace {

using Lines = std::vector<std::u16string>;

TEST(QuotePrefixTest, EndsAfterTheBlankBehindTheLastGreaterThanSign) {
  const struct {
    std::u16string_view Line;
    size_t End;
  } cases[] = {{u"> text", 2},       {u" MB> text", 5},   {u"MB>> text", 5},  {u"MB>", 3},
               {u"MB>text", 0},      {u"ABCDE> text", 0}, {u"plain text", 0}, {u"", 0},
               {u"  MB> two blanks", 0}};
  for (const auto& c : cases) EXPECT_EQ(QuotePrefixEnd(c.Line), c.End) << std::string(c.Line.begin(), c.Line.end());
}

TEST(ReflowTest, SplitsAndNormalisesTheQuotePrefix) {
  const struct {
    std::u16string_view Line;
    std::u16string Prefix, Rest;
  } cases[] = {{u"MB> foo", u" MB> ", u"foo"},          {u"  MB >> foo", u" MB>> ", u"foo"},
               {u"> foo", u" > ", u"foo"},              {u"Hello world", u"", u"Hello world"},
               {u">foo", u"", u">foo"},                 {u"MB>    foo", u"", u"MB>    foo"},
               {u"ABCDEF> foo", u"", u"ABCDEF> foo"},   {u"> ", u"", u"> "}};
  for (const auto& c : cases) {
    const TSplitLine split = SplitQuotePrefix(c.Line);
    EXPECT_EQ(split.Prefix, c.Prefix) << std::string(c.Line.begin(), c.Line.end());
    EXPECT_EQ(split.Rest, c.Rest) << std::string(c.Line.begin(), c.Line.end());
  }
}

TEST(ReflowTest, JoinsParagraphsOfOnePrefixAndCutsThemAtTheWidth) {
  EXPECT_EQ(ReflowQuotes({u"> foo", u"> bar"}), (Lines{u" > foo bar"}));
  EXPECT_EQ(ReflowQuotes({u"one", u"two", u"", u"three"}), (Lines{u"one two", u"", u"three"}));
  EXPECT_EQ(ReflowQuotes({u" MB> a", u"XY> b"}), (Lines{u" MB> a", u" XY> b"}));
  const std::u16string word(30, u'w');
  EXPECT_EQ(ReflowQuotes({u"> " + word + u" " + word + u" " + word}),
            (Lines{u" > " + word + u" " + word, u" > " + word}));
  // A prefix longer than the line still leaves room: the cutting ends.
  const std::u16string deep = u"AB" + std::u16string(90, u'>') + u" ";
  const Lines long_ = ReflowQuotes({deep + u"text text"});
  ASSERT_FALSE(long_.empty());
  EXPECT_EQ(long_.size(), 1u);
}

class MessageEditorTextTest : public TWindowTest<TEditorSubject> {
protected:
  void SetUp() override {
    TWindowTest::SetUp();
    editor = std::make_unique<TMessageEditor>(context, NewIn("FIDO.GER"));
    editor->show();
  }
  void TearDown() override {
    editor.reset();
    TWindowTest::TearDown();
  }
  // The text with the caret after `before` in line `line`.
  void Show(const QString& text, int line, int column) {
    TextOf(editor.get())->setPlainText(text);
    QTextCursor cursor(TextOf(editor.get())->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    TextOf(editor.get())->setTextCursor(cursor);
  }
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(TextOf(editor.get()), static_cast<Qt::Key>(key), modifiers);
  }
  QString Text() { return TextOf(editor.get())->toPlainText(); }
  void Trigger(const char* action) { Child<QAction>(editor.get(), QString::fromLatin1(action))->trigger(); }
  std::unique_ptr<TMessageEditor> editor;
};

TEST_F(MessageEditorTextTest, EnterInAQuoteStartsTheRestWithTheSamePrefixAndIsOneUndoStep) {
  Show(QStringLiteral(" MB> hello world"), 0, 10);
  Press(Qt::Key_Return);
  EXPECT_EQ(Text(), QStringLiteral(" MB> hello\n MB>  world"));
  TextOf(editor.get())->undo();
  EXPECT_EQ(Text(), QStringLiteral(" MB> hello world"));
  // At the line's end and in unquoted lines Enter just breaks the line.
  Show(QStringLiteral(" MB> hello\nplain"), 0, 10);
  Press(Qt::Key_Return);
  EXPECT_EQ(Text(), QStringLiteral(" MB> hello\n\nplain"));
}

TEST_F(MessageEditorTextTest, TabInsertsBlanksToTheNextMultipleOfEight) {
  Show(QStringLiteral("a"), 0, 1);
  Press(Qt::Key_Tab);
  EXPECT_EQ(Text(), QStringLiteral("a       "));
  Press(Qt::Key_Tab);
  EXPECT_EQ(Text(), QStringLiteral("a               "));
}

TEST_F(MessageEditorTextTest, ReflowRot13AndDeleteLineWorkOnTheSelectionOrTheCaretLine) {
  Show(QStringLiteral("> foo\n> bar\n\nown"), 0, 0);
  Trigger("AcReflow");
  EXPECT_EQ(Text(), QStringLiteral(" > foo bar\n\nown"));

  Show(QStringLiteral("Hello, 42 Welt!"), 0, 0);
  TextOf(editor.get())->selectAll();
  Trigger("AcRot13");
  EXPECT_EQ(Text(), QStringLiteral("Uryyb, 42 Jryg!"));

  Show(QStringLiteral("one\ntwo\nthree"), 1, 1);
  Trigger("AcDeleteLine");
  EXPECT_EQ(Text(), QStringLiteral("one\nthree"));
  Show(QStringLiteral("one\ntwo"), 1, 1);
  Trigger("AcDeleteLine");
  EXPECT_EQ(Text(), QStringLiteral("one"));
}

TEST_F(MessageEditorTextTest, ATextFileIsInsertedDecodedAndAFileThatIsNotTextOnlyWhenWanted) {
  const std::filesystem::path text = dir.Path() / "text.txt", binary = dir.Path() / "program.bin";
  std::ofstream(text, std::ios::binary) << "Gr\x81\xE1" "e\r\nzwei";
  std::ofstream(binary, std::ios::binary) << std::string("MZ\0\0\x01", 5);
  Show(QString(), 0, 0);
  editor->InsertTextFile(QString::fromStdString(text.string()), meIBMPC);
  EXPECT_EQ(Text(), QStringLiteral("Grüße\nzwei"));

  Show(QString(), 0, 0);
  notifier.Answer = false;
  editor->InsertTextFile(QString::fromStdString(binary.string()), meIBMPC);
  EXPECT_EQ(notifier.Questions.size(), 1);
  EXPECT_TRUE(Text().isEmpty());
  editor->InsertTextFile(QString::fromStdString((dir.Path() / "missing.txt").string()), meIBMPC);
  EXPECT_EQ(notifier.Errors.size(), 1);
}

}  // namespace

// The message editor's file tools: a file attached to netmail, a file
// inserted uuencoded, and the size limits of both and of text files.
#include <QLineEdit>
#include <QToolButton>
#include <fstream>

#include "MessageEditorSupport.h"
#include "msgbase/text/UUDecode.h"

namespace {

class MessageEditorFilesTest : public TWindowTest<TEditorSubject> {
protected:
  // The editors are destroyed before the base class's teardown runs.
  void TearDown() override {
    editors.reset();
    TWindowTest::TearDown();
  }
  // Writes `size` bytes of 'x' into the test directory; the temporary stream closes at the end of
  // the statement, so the file is complete before its path is returned.
  QString File(const std::string& name, size_t size) {
    const std::filesystem::path path = dir.Path() / name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return QString::fromStdString(path.string());
  }
  // Every editor in these tests is opened from the subject's shared context.
  std::unique_ptr<TOpenEditors> editors = std::make_unique<TOpenEditors>(context, nullptr);
};

TEST_F(MessageEditorFilesTest, AnAttachedFileMakesCrashNetmailWithItsPathAsSubject) {
  TMessageEditor* editor = editors->Open(NewIn("FIDO.GER"));
  const QString path = File("a.zip", 10);
  // Precondition: the path must fit the 71 UTF-8 bytes that the subject can hold, or AttachFile
  // would refuse it.
  ASSERT_LE(path.toUtf8().size(), 71);
  ASSERT_TRUE(editor->AttachFile(path));
  EXPECT_TRUE(editor->AttachAction()->isChecked());
  // Attaching a file switches the editor to netmail, which shows the address field.
  EXPECT_TRUE(Child<QLineEdit>(editor, "DestAddress")->isVisibleTo(editor)) << "netmail";
  EXPECT_EQ(Child<QLineEdit>(editor, "Subject")->text(), path);
  Type(editor, "DestName", QStringLiteral("Fritz Node"));
  Type(editor, "DestAddress", QStringLiteral("2:240/1"));
  TextOf(editor)->setPlainText(QStringLiteral("Datei anbei"));
  ASSERT_TRUE(SendAndWait(editor));
  TArea* netmail = areas.FindByName("NETMAIL");
  TOpenArea open(*netmail);
  ASSERT_EQ(netmail->Count(), 1);
  const TMailHeader entry = netmail->GetEntry(0);
  // The stored entry carries both FileAttached and Crash, and its subject is the file's path.
  EXPECT_TRUE(entry.Has(MailStatus::FileAttached));
  EXPECT_TRUE(entry.Has(MailStatus::Crash));
  EXPECT_EQ(entry.Subject.Str(), path.toStdString());
}

TEST_F(MessageEditorFilesTest, APathTheSubjectCannotHoldIsRefusedWithTheReason) {
  TMessageEditor* editor = editors->Open(NewIn("NETMAIL"));
  Type(editor, "Subject", QStringLiteral("Hallo"));
  std::filesystem::create_directories(dir.Path() / std::string(80, 'd'));
  // Two refused paths: one with an 80-character directory, longer than 71 bytes, and one whose
  // name has bytes outside ASCII.
  for (const QString& path : {File(std::string(80, 'd') + "/a.zip", 1), File("Gr\xC3\xBC\xC3\x9F" "e.zip", 1)}) {
    // Cleared for each path so that each refusal yields exactly one error.
    notifier.Errors.clear();
    EXPECT_FALSE(editor->AttachFile(path));
    ASSERT_EQ(notifier.Errors.size(), 1);
    EXPECT_TRUE(notifier.Errors[0].contains(path));
    EXPECT_TRUE(notifier.Errors[0].contains(QStringLiteral("71")));
    // A refused attachment changes neither the attach action nor the subject typed before.
    EXPECT_FALSE(editor->AttachAction()->isChecked());
    EXPECT_EQ(Child<QLineEdit>(editor, "Subject")->text(), QStringLiteral("Hallo"));
  }
}

TEST_F(MessageEditorFilesTest, AFileIsInsertedUuencodedUpToTheLimitNamedInTheMessage) {
  TMessageEditor* editor = editors->Open(NewIn("FIDO.GER"));
  // Cleared so the uuencoded block is the whole text and its first line is "begin".
  TextOf(editor)->clear();
  ASSERT_TRUE(editor->InsertUUEncodedFile(File("small.bin", 100)));
  std::vector<std::string> lines;
  for (const QString& line : TextOf(editor)->toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  EXPECT_EQ(lines.front(), "begin 644 small.bin");
  TTempDir out;
  // Decoding the inserted lines gives back one file of the original 100 bytes.
  EXPECT_EQ(UUDecodeLines(lines, out.Path(), [](const TUUReport&) {}), 1u);
  EXPECT_EQ(std::filesystem::file_size(out.Path() / "small.bin"), 100u);

  const QString before = TextOf(editor)->toPlainText();
  // 65001 bytes is one byte over the 65000 limit, which the error must name.
  EXPECT_FALSE(editor->InsertUUEncodedFile(File("big.bin", 65001)));
  ASSERT_EQ(notifier.Errors.size(), 1);
  EXPECT_TRUE(notifier.Errors[0].contains(QStringLiteral("65000"))) << notifier.Errors[0].toStdString();
  // A text file of 1 MiB + 1 byte goes over the 1048576-byte limit.
  editor->InsertTextFile(File("big.txt", 1024 * 1024 + 1), meIBMPC);
  ASSERT_EQ(notifier.Errors.size(), 2);
  EXPECT_TRUE(notifier.Errors[1].contains(QStringLiteral("1048576"))) << notifier.Errors[1].toStdString();
  // Neither refused insert changes the text.
  EXPECT_EQ(TextOf(editor)->toPlainText(), before);
}

TEST_F(MessageEditorFilesTest, TheReceiverLookupNeedsANodelist) {
  TMessageEditor* editor = editors->Open(NewIn("NETMAIL"));
  EXPECT_TRUE(editor->LookupButton()->isVisibleTo(editor));
  // The lookup button is shown but stays disabled when there is no nodelist.
  EXPECT_FALSE(editor->LookupButton()->isEnabled());
}

}  // namespace

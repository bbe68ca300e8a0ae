/*
 * Tests the message output code: exporting mails to a text file, printing them to a PDF printer,
 * and the UU decoder window that writes the files encoded in shown text lines into a chosen
 * directory. The helpers build in-memory mails with a given subject, body bytes and charset, and
 * each test passes them to the function under test. Every test first calls TestApp and writes into
 * its own temporary directory.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>

#include "FileText.h"
#include "QtApp.h"
#include "TempDir.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/text/CharsetNames.h"
#include "msgbase/text/UUEncode.h"
#include "ui/main/MessageOutput.h"
#include "ui/msgbase/UUDecoder.h"

namespace {

// Builds a mail whose subject and sender name both hold the subject bytes and whose body holds the
// raw text; the charset is set on the mail's own header after the header copy is assigned, so it
// is the value the mail carries.
std::unique_ptr<TMail> Mail(const std::string& subject, const std::string& text, uint8_t charset) {
  TMailHeader h;
  h.Subject.Assign(subject);
  h.FromName.Assign(subject);
  auto mail = std::make_unique<TMail>(StoredBytes(text), h);
  mail->Header = h;
  mail->Header.Charset = charset;
  return mail;
}

// Two mails whose bytes are in different charsets, one CP866 and one UTF-8, so the export has to
// convert each one by its own charset; each body ends in a carriage return as its line end.
TMailList TwoMails() {
  TMailList mails;
  mails.push_back(Mail("\x8F\xE0\xA8\xA2\xA5\xE2", "\xAC\xA8\xE0\r", meCP866));
  mails.push_back(Mail("Gr\xC3\xBC\xC3\x9F" "e", "\xC3\xA4\xC3\xB6\r", meUTF8));
  return mails;
}

}  // namespace

// The expected fragments are the UTF-8 forms of both subjects, each after a German header label,
// and of both bodies, each after a blank line.
TEST(MessageOutput, TextFileHoldsEveryMessageInUtf8AndAppends) {
  TestApp();
  TTempDir dir;
  const QString file = QString::fromStdString((dir.Path() / "new.txt").string());
  TTextExportOptions options;
  options.Append = true;  // onto a missing file: made
  // An empty error string means the write succeeded.
  ASSERT_EQ(WriteMailsAsText(TwoMails(), file, options), QString());
  const std::string once = ReadFileText(file.toStdString());
  for (const char* expected : {"Betreff: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n", "\n\xD0\xBC\xD0\xB8\xD1\x80\n",
                               "Betreff: Gr\xC3\xBC\xC3\x9F" "e\n", "\n\xC3\xA4\xC3\xB6\n"})
    EXPECT_NE(once.find(expected), std::string::npos) << expected;
  // A second write with Append set must leave exactly two copies of the first output, so nothing
  // is written only once per file.
  ASSERT_EQ(WriteMailsAsText(TwoMails(), file, options), QString());
  EXPECT_EQ(ReadFileText(file.toStdString()), once + once);
  // Without Append the file is replaced, leaving a single copy.
  options.Append = false;
  ASSERT_EQ(WriteMailsAsText(TwoMails(), file, options), QString());
  EXPECT_EQ(ReadFileText(file.toStdString()), once);
}

TEST(MessageOutput, ATextFileThatCannotBeWrittenIsAnErrorWithTheReason) {
  TestApp();
  TTempDir dir;
  // The directory "missing" is never created, so opening fails with ENOENT both when replacing and
  // when appending; the error must name the file and give the system's text for that errno.
  const QString file = QString::fromStdString((dir.Path() / "missing" / "out.txt").string());
  for (bool append : {false, true}) {
    TTextExportOptions options;
    options.Append = append;
    const QString error = WriteMailsAsText(TwoMails(), file, options);
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << error.toStdString();
  }
}

TEST(MessageOutput, PrintsToAPdfPrinter) {
  TestApp();
  TTempDir dir;
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString file = QString::fromStdString((dir.Path() / "out.pdf").string());
  printer.setOutputFileName(file);
  TMailList mails = TwoMails();
  // A third mail with a 200-character line followed by 3000 carriage returns, which puts a long
  // line and a long body through the print path.
  mails.push_back(Mail("long", std::string(200, 'x') + "\r" + std::string(3000, '\r'), meLatin1));
  ASSERT_TRUE(PrintMails(printer, mails, true, QFont(QStringLiteral("Monospace"), 10)));
  // Only the PDF signature is checked, not the printed content.
  EXPECT_TRUE(ReadFileText(file.toStdString()).starts_with("%PDF"));
}

TEST(UUDecoderWindow, DecodesTheShownLinesIntoTheDirectoryAndLogs) {
  TestApp();
  TTempDir dir;
  QStringList lines{QStringLiteral("Hier die Dateien:")};
  // The input is a plain intro line, then a complete encoding of a.txt, then an encoding of
  // cut.bin with its last two lines removed so that it never ends.
  for (const std::string& line : UUEncodeLines("hello", "a.txt")) lines << QString::fromStdString(line);
  std::vector<std::string> cut = UUEncodeLines(std::string(100, 'x'), "cut.bin");
  cut.resize(cut.size() - 2);
  for (const std::string& line : cut) lines << QString::fromStdString(line);

  TUUDecoder window(lines, QString());
  // With an empty directory field Decode returns false, and the pane still shows the input lines.
  EXPECT_FALSE(window.Decode()) << "the directory is required";
  EXPECT_TRUE(window.TextPane()->toPlainText().startsWith(QStringLiteral("Hier die Dateien:")));
  window.DirectoryField()->setText(QString::fromStdString(dir.Path().string()));
  ASSERT_TRUE(window.Decode());
  const QString log = window.TextPane()->toPlainText();
  // The a.txt header sits on the second shown line because the intro line comes first, and it is
  // logged with mode 644; only a.txt reaches "Fertig", while cut.bin is logged as incomplete and
  // is never written.
  EXPECT_TRUE(log.contains(QStringLiteral("Zeile 2: a.txt (644)"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Fertig (5 Bytes)"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Unvollständig"))) << log.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("Fertig")), 1);
  EXPECT_TRUE(log.endsWith(QStringLiteral("Dekodierung beendet")));
  EXPECT_EQ(ReadFileText(dir.Path() / "a.txt"), "hello");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "cut.bin"));
  // After a decode the decode button is hidden and the close button reads "Schließen".
  EXPECT_TRUE(window.DecodeButton()->isHidden());
  EXPECT_EQ(window.CloseButton()->text(), QStringLiteral("Schließen"));
}

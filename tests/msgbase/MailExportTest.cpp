#include "msgbase/model/MailExport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TempDir.h"
#include "core/LittleEndian.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/text/CharsetNames.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TMail SampleMail(const std::string& text) {
  TMailHeader h;
  h.OrigAddr = {2, 240, 1, 5};
  h.DestAddr = {2, 1234, 10, 7};
  h.FromName.Assign("Ann");
  h.ToName.Assign("Bob");
  h.Subject.Assign("Hello");
  h.AreaTag.Assign("FIDO.GER");
  TMail mail(StoredBytes(text), h);
  mail.Header = h;
  return mail;
}

TEST(MailExportTest, StoredMsgFileHasTheFtsHeaderAndTheText) {
  TTempDir dir;
  TMail mail = SampleMail("Body\r");
  std::filesystem::path file = dir.Path() / "1.msg";
  ASSERT_TRUE(ToStoredMsgFile(mail, file));
  std::string data = ReadAll(file);
  ASSERT_EQ(data.size(), StoredMsgHeaderSize + 6);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
  EXPECT_EQ(std::string(data.data(), 4), std::string("Ann\0", 4));
  EXPECT_EQ(std::string(data.data() + 36, 4), std::string("Bob\0", 4));
  EXPECT_EQ(std::string(data.data() + 72, 6), std::string("Hello\0", 6));
  EXPECT_EQ(data.substr(144, 20), std::string("05 Jan 99  23:59:01\0", 20));
  const uint16_t words[] = {0, 10, 1, 0, 240, 1234, 2, 2, 7, 5, 0, 1, 0};
  for (size_t i = 0; i < std::size(words); ++i) EXPECT_EQ(GetLE16(p + 164 + 2 * i), words[i]) << i;
  EXPECT_EQ(data.substr(StoredMsgHeaderSize), std::string("Body\r\0", 6));
  EXPECT_FALSE(ToStoredMsgFile(mail, dir.Path() / "missing" / "1.msg"));
}

TEST(MailExportTest, TextExportFramesWrapsAndFilters) {
  std::string quote = " AB> " + std::string(100, 'q');
  TMail mail = SampleMail("AREA:FIDO.GER\r\x01MSGID: 2:240/1.5 1\rLine \x84\r" + quote +
                          "\rSEEN-BY: 240/1\r");
  std::string star(78, '*');
  std::string head = star + "\n*      Area: FIDO.GER\n*   Betreff: Hello\n*  Absender: Ann(2:240/1.5)\n"
                     "* Empf\xC3\xA4nger: Bob(2:1234/10.7)\n*     Datum: 05 Jan 99\n*      Zeit: 23:59:01\n" +
                     star + "\n";
  std::string wrapped = " AB> " + std::string(73, 'q') + "\n AB> " + std::string(27, 'q') + "\n";
  std::string tail = star + "\n\n\n\n";
  EXPECT_EQ(ExportTextBlock(mail, {}), head + "Line \xC3\xA4\n" + wrapped + tail);
  EXPECT_EQ(ExportTextBlock(mail, {false, true, true, true}),
            head + "AREA:FIDO.GER\n\x01MSGID: 2:240/1.5 1\nLine \xC3\xA4\n" + wrapped + "SEEN-BY: 240/1\n" + tail);

  TTempDir dir;
  std::filesystem::path file = dir.Path() / "out.txt";
  ASSERT_TRUE(ExportText(mail, file, {}));
  ASSERT_TRUE(ExportText(mail, file, {.Append = true}));
  EXPECT_EQ(ReadAll(file), ExportTextBlock(mail, {}) + ExportTextBlock(mail, {}));
  ASSERT_TRUE(ExportText(mail, file, {}));
  EXPECT_EQ(ReadAll(file), ExportTextBlock(mail, {}));
  EXPECT_FALSE(ExportText(mail, dir.Path() / "missing" / "out.txt", {}));
}

TEST(MailExportTest, DateFieldWithNulIsInvalid) {
  TMail mail(StoredBytes("x", "05 Jan"), TMailHeader{});
  std::string block = ExportTextBlock(mail, {});
  EXPECT_NE(block.find("*     Datum: ung\xC3\xBCltig\n"), std::string::npos);
  EXPECT_NE(block.find("*      Zeit: ung\xC3\xBCltig\n"), std::string::npos);
}

}  // namespace

TEST(MailExportTest, TextExportDecodesEachMessageWithItsOwnCharsetIntoUtf8) {
  struct TCase {
    uint8_t Charset;
    std::string Stored;  // name, subject and text bytes
    std::string Utf8;
  };
  const TCase cases[] = {
      {meCP866, "\x8F\xE0\xA8\xA2\xA5\xE2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},  // Привет
      {meUTF8, "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
      {meLatin2, "\xB1\xE6", "\xC4\x85\xC4\x87"},  // ąć
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Utf8);
    TMail mail = SampleMail(c.Stored + "\r");
    mail.Header.Charset = c.Charset;
    mail.Header.Subject.Assign(c.Stored);
    mail.Header.FromName.Assign(c.Stored);
    const std::string block = ExportTextBlock(mail, {});
    EXPECT_NE(block.find("*   Betreff: " + c.Utf8 + "\n"), std::string::npos);
    EXPECT_NE(block.find("*  Absender: " + c.Utf8 + "(2:240/1.5)\n"), std::string::npos);
    EXPECT_NE(block.find("\n" + c.Utf8 + "\n"), std::string::npos);
  }
  // Wrapping counts characters, not bytes: 70 Cyrillic letters stay on one line.
  TMail wide = SampleMail(std::string(70, '\xA0') + "\r");
  wide.Header.Charset = meCP866;
  std::string a70;
  for (int i = 0; i < 70; ++i) a70 += "\xD0\xB0";
  EXPECT_NE(ExportTextBlock(wide, {}).find("\n" + a70 + "\n"), std::string::npos);
}

TEST(MailExportTest, QuotedKludgesAreFilteredAndBareQuotesGiveEmptyLines) {
  TMail mail = SampleMail(" XY> \x01" "CHRS: X\r>>>>\rend\r");
  std::vector<TExportLine> lines = ExportLines(mail, {}, 80);
  ASSERT_EQ(lines.size(), 8u + 2 + 1);
  EXPECT_EQ(lines[8].Text, u"");
  EXPECT_EQ(lines[9].Text, u"end");
  EXPECT_TRUE(lines[7].Header);
  EXPECT_FALSE(lines[10].Header);
}

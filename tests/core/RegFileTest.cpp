// The store's text form: the REGEDIT4 writer and the import of registry
// exports (REGEDIT4 and the UTF-16LE version 5 form).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "FileText.h"
#include "core/WinRegistry.h"

namespace {

// Reads a file from the registry test data as raw bytes. A file that cannot be opened fails the
// test and gives an empty text.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(HARBINET_TEST_DATA) + "/registry/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Turns a brace list of bytes into a vector to compare with a value's Data.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

// Valid changes in front of the faults below: they must not be applied either.
const std::string Head =
    "REGEDIT4\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\K]\r\n"
    "\"A\"=\"changed\"\r\n"
    "[-HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Keep]\r\n"
    "[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\K]\r\n";

}  // namespace

TEST(RegFile, ExportIsSortedRegedit4WithCrlf) {
  TWinRegistry reg;
  reg.WriteString("b", "zeta", "z");
  reg.WriteInteger("b", "Alpha", 42);
  reg.WriteInteger("b", "Minus", -1);
  reg.WriteString("b", "", "default");
  reg.WriteString("b", "Esc", "C:\\\"x\"");
  const uint8_t bytes[] = {0x00, 0x7F, 0xFF};
  reg.WriteBinary("A\\Sub", "Bin", sizeof bytes, bytes);
  reg.WriteString("C", "Lines", "a\r\nb");
  // The export starts with REGEDIT4 and a blank line. It lists the root and every key on the way
  // to a value, such as A with no values of its own, sorted without regard to case. The default @
  // comes first and the other values follow in case-blind order. Backslashes are doubled and
  // quotes escaped. Integers are eight lowercase hex digits, so -1 is ffffffff. A text holding CR
  // or LF is written as hex(1) bytes with a closing zero.
  EXPECT_EQ(reg.ExportText(),
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\A]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\A\\Sub]\r\n"
            "\"Bin\"=hex:00,7f,ff\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\b]\r\n"
            "@=\"default\"\r\n"
            "\"Alpha\"=dword:0000002a\r\n"
            "\"Esc\"=\"C:\\\\\\\"x\\\"\"\r\n"
            "\"Minus\"=dword:ffffffff\r\n"
            "\"zeta\"=\"z\"\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\C]\r\n"
            "\"Lines\"=hex(1):61,0d,0a,62,00\r\n\r\n");
}

TEST(RegFile, LongBinariesWrapLikeRegedit) {
  TWinRegistry reg;
  std::vector<uint8_t> data(100, 0x11);
  reg.WriteBinary("", "Data", data.size(), data.data());
  std::string text = reg.ExportText();
  size_t start = text.find("\"Data\"");
  size_t lines = 0;
  // Walks the value's lines up to the blank line that ends the key. Each line must stay within 80
  // characters, and each continuation line must start with two blanks.
  for (size_t pos = start; pos < text.size();) {
    size_t end = text.find("\r\n", pos);
    std::string line = text.substr(pos, end - pos);
    if (line.empty()) break;
    EXPECT_LE(line.size(), 80u) << line;
    if (lines > 0) {
      EXPECT_EQ(line.substr(0, 2), "  ");
    }
    ++lines;
    pos = end + 2;
  }
  EXPECT_GT(lines, 3u);
  TWinRegistry back;
  back.ImportText(text);
  // The wrapped form imports back to the same 100 bytes.
  EXPECT_EQ(back.FindValue("", "Data")->Data, data);
}

TEST(RegFile, ExportImportRoundTripsEveryKindByteForByte) {
  TWinRegistry reg;
  std::string allBytes;
  for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
  // Texts with quotes, backslashes, CR, LF, a NUL, high bytes, all 256 byte values and end blanks
  // must come back unchanged.
  const std::vector<std::string> texts = {"", "plain", "\"\\\"\\", "\\", "trailing\\", "a\rb", "a\nb",
                                          "\r\n", "\x80\x9F\xA0\xFF", allBytes, std::string(1, '\0'), "  spaced  "};
  for (size_t i = 0; i < texts.size(); ++i) reg.WriteString("Texts", "T" + std::to_string(i), texts[i]);
  for (int32_t n : {0, 1, -1, -42, INT32_MIN, INT32_MAX}) reg.WriteInteger("Numbers", std::to_string(n), n);
  std::vector<uint8_t> big(1000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(255 - i);
  reg.WriteBinary("Binary", "Big", big.size(), big.data());
  reg.WriteBinary("Binary", "Empty", 0, nullptr);
  reg.WriteWideString("Binary", "Wide", u"\u0416\u00E9");
  // Key and value names with quotes, backslashes and a high byte must survive too.
  reg.WriteString("Name \"quoted\" \\ \xE4", "Value \"quoted\" \\ \xE4", "v");

  TWinRegistry back;
  back.ImportText(reg.ExportText());
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(back.ReadString("Texts", "T" + std::to_string(i), "missing"), texts[i]) << i;
  for (int32_t n : {0, 1, -1, -42, INT32_MIN, INT32_MAX}) EXPECT_EQ(back.ReadInteger("Numbers", std::to_string(n), 7), n);
  EXPECT_EQ(back.FindValue("Binary", "Big")->Data, big);
  // An empty binary stays a binary value of size zero.
  EXPECT_EQ(back.FindValue("Binary", "Empty")->Kind, TRegValueKind::Binary);
  EXPECT_EQ(back.DataSize("Binary", "Empty"), 0);
  EXPECT_EQ(back.ReadWideString("Binary", "Wide", u""), u"\u0416\u00E9");
  EXPECT_EQ(back.ReadString("Name \"quoted\" \\ \xE4", "Value \"quoted\" \\ \xE4", ""), "v");
  // Exporting the imported store gives the same text again.
  EXPECT_EQ(back.ExportText(), reg.ExportText());
}

TEST(RegFile, ImportsARegedit4ExportWithEveryKind) {
  TWinRegistry reg;
  // Set before the import and expected to be gone after it.
  reg.WriteString("Paths", "Outbound", "kept until the file deletes it");
  reg.ImportText(Fixture("regedit4_all_kinds.reg"));
  EXPECT_EQ(reg.ReadString("", "", ""), "root default");
  EXPECT_EQ(reg.ReadString("Display", "Language", ""), "Deutsch \xE4\xF6\xFC \x80");
  EXPECT_EQ(reg.ReadInteger("Display", "DefaultMsgEncoding", 0), 2);
  EXPECT_EQ(reg.ReadInteger("Display", "Negative", 0), -42);
  EXPECT_EQ(reg.ReadString("Display", "Path", ""), "C:\\Fido\\Inbound\\");
  EXPECT_EQ(reg.ReadString("Display", "Quote", ""), "say \"hi\"");
  EXPECT_EQ(reg.ReadWideString("Display", "Wide", u""), u"H\u00E4l");
  EXPECT_EQ(reg.ReadString("Display", "Empty", "x"), "");
  EXPECT_EQ(reg.DataSize("Display", "EmptyBinary"), 0);
  EXPECT_EQ(reg.ReadString("Display", "Expand", ""), "%PATH%");
  // These kinds keep their raw bytes.
  EXPECT_EQ(reg.FindValue("Display", "Multi")->Data, Bytes({'a', 0, 'b', 0, 0}));
  EXPECT_EQ(reg.FindValue("Display", "Quad")->Data, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  // A value of kind none is kept as binary.
  EXPECT_EQ(reg.FindValue("Display", "None")->Kind, TRegValueKind::Binary);
  EXPECT_EQ(reg.DataSize("Display", "Long"), 32);
  EXPECT_EQ(reg.FindValue("Display", "Long")->Data.back(), 0x1F);
  EXPECT_EQ(reg.ReadString("Paths", "Inbound", ""), "/home/fido/in/");
  EXPECT_FALSE(reg.ValueExists("Paths", "Outbound"));
  EXPECT_FALSE(reg.KeyExists("Obsolete"));
  // SubKeys lists the keys directly under the root by name, sorted.
  EXPECT_EQ(reg.SubKeys(""), (std::vector<std::string>{"Display", "Paths"}));
}

TEST(RegFile, ImportsAUtf16Version5Export) {
  TWinRegistry reg;
  reg.ImportText(Fixture("regedit5_all_kinds.reg"));
  EXPECT_EQ(reg.ReadWideString("Display", "Language", u""), u"Deutsch \u00E4\u00F6\u00FC \u20AC \u03A9");
  EXPECT_EQ(reg.ReadInteger("Display", "DefaultMsgEncoding", 0), 2);
  EXPECT_EQ(reg.ReadWideString("Display", "Wide", u""), u"H\u00E4l");
  // An expand text that Windows-1252 can hold reads as a single-byte text, here ending in 0xE4.
  EXPECT_EQ(reg.ReadString("Display", "Expand", ""), "%PATH%\xE4");
  EXPECT_EQ(reg.FindValue("Display", "Multi")->Data, Bytes({'a', 0, 0, 0, 0, 0}));
  EXPECT_EQ(reg.FindValue("Display", "Quad")->Data, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(reg.ReadString("Display", "", ""), "wide default");
  std::vector<std::string> names;
  reg.ReadStringList("Names", names);
  EXPECT_EQ(names, std::vector<std::string>{"J\xF6rg Sysop"});
}

// Texts of a version 5 export that Windows-1252 holds stay single-byte texts;
// any other text is kept whole as a wide text and survives every later
// export and import.
TEST(RegFile, Utf16TextsOutsideWindows1252AreKeptAsWideTexts) {
  // Four Cyrillic letters, none of them in Windows-1252.
  const std::u16string ivan = u"\u0418\u0432\u0430\u043D";
  TWinRegistry reg;
  reg.ImportText(Utf16LeFileText(u"Windows Registry Editor Version 5.00\r\n\r\n"
                           u"[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Names]\r\n"
                           u"\"Name1\"=\"" + ivan + u"\"\r\n"
                           u"\"Name2\"=\"J\u00F6rg \u20AC\"\r\n"
                           u"\"Smile\"=\"\U0001F600 \\\"q\\\"\"\r\n"
                           u"\"Sz\"=hex(1):18,04,32,04,30,04,3d,04,00,00\r\n"
                           u"\"Expand\"=hex(2):25,00,a9,03,25,00,00,00\r\n"
                           u"\"Broken\"=hex(1):00,d8,00,00\r\n"));
  EXPECT_EQ(reg.ReadWideString("Names", "Name1", u""), ivan);
  // This text fits Windows-1252, so it is stored single-byte, with the euro sign as 0x80.
  EXPECT_EQ(reg.ReadString("Names", "Name2", ""), "J\xF6rg \x80");
  // A character outside the BMP, written as a surrogate pair, and escaped quotes survive in a wide
  // text.
  EXPECT_EQ(reg.ReadWideString("Names", "Smile", u""), u"\U0001F600 \"q\"");
  // The hex(1) and hex(2) bytes are read as UTF-16LE text up to the closing zero unit.
  EXPECT_EQ(reg.ReadWideString("Names", "Sz", u""), ivan);
  EXPECT_EQ(reg.ReadWideString("Names", "Expand", u""), u"%\u03A9%");
  // A lone surrogate inside hex data is kept, whereas in a quoted text it is refused by the next
  // test.
  EXPECT_EQ(reg.ReadWideString("Names", "Broken", u""), std::u16string(1, 0xD800));

  // Wide texts survive a REGEDIT4 export and import, and the second export equals the first.
  const std::string exported = reg.ExportText();
  TWinRegistry back;
  back.ImportText(exported);
  EXPECT_EQ(back.ExportText(), exported);
  EXPECT_EQ(back.ReadWideString("Names", "Name1", u""), ivan);
  EXPECT_EQ(back.ReadWideString("Names", "Smile", u""), u"\U0001F600 \"q\"");
}

TEST(RegFile, Utf16NamesOutsideWindows1252AndBrokenUtf16AreRefusedWithTheLine) {
  const std::u16string head = u"Windows Registry Editor Version 5.00\r\n\r\n"
                              u"[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\K]\r\n"
                              u"\"A\"=\"changed\"\r\n";
  struct TCase {
    const char* name;
    std::u16string text;
    int line;
  };
  // Lines count from 1 over the whole file, header and blank line included, so the line right
  // after head is 5.
  const std::vector<TCase> cases = {
      {"value name", head + u"\"\u0418\"=\"x\"\r\n", 5},
      {"key name", head + u"[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\\u0418]\r\n", 5},
      {"lone high surrogate", head + u"\"B\"=\"x\"\r\n\"C\"=\"a\xD800\"\r\n", 6},
      {"lone low surrogate", head + u"\"C\"=\"\xDC00\"\r\n", 5},
  };
  for (const auto& c : cases) {
    TWinRegistry reg;
    reg.WriteString("K", "A", "before");
    const std::string before = reg.ExportText();
    try {
      reg.ImportText(Utf16LeFileText(c.text));
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const ERegistryFormat& e) {
      EXPECT_EQ(e.Line(), c.line) << c.name << ": " << e.what();
    }
    // The refused import leaves the store as it was, although its earlier "A"="changed" line was
    // valid.
    EXPECT_EQ(reg.ExportText(), before) << c.name;
  }
}

TEST(RegFile, AcceptsKeysUnderTheRootWithOrWithoutHivePrefix) {
  TWinRegistry reg;
  // The hive part is optional, hkcu stands for HKEY_CURRENT_USER, and the root's path matches
  // without regard to case.
  reg.ImportText(
      "REGEDIT4\n"
      "[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet]\n@=\"root\"\n"
      "[Software\\Fallowmere\\Harbinet\\Plain]\n\"A\"=\"1\"\n"
      "[hkcu\\SOFTWARE\\fallowmere\\HARBINET\\Short]\n\"B\"=\"2\"\n");
  EXPECT_EQ(reg.SubKeys(""), (std::vector<std::string>{"Plain", "Short"}));
  EXPECT_EQ(reg.ReadString("", "", ""), "root");
  // Key and value names also match without regard to case when read.
  EXPECT_EQ(reg.ReadString("plain", "a", ""), "1");
  EXPECT_EQ(reg.ReadString("short", "b", ""), "2");
}

TEST(RegFile, DeletingTheRootByItsNameEmptiesTheStore) {
  TWinRegistry reg;
  reg.WriteString("Old", "X", "y");
  // Deleting the root clears the store, and keys after it in the same file are still added.
  reg.ImportText("REGEDIT4\r\n[-HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet]\r\n"
                 "[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\New]\r\n\"A\"=dword:1\r\n");
  EXPECT_EQ(reg.SubKeys(""), std::vector<std::string>{"New"});
  EXPECT_EQ(reg.ReadInteger("New", "A", 0), 1);
}

TEST(RegFile, MalformedFilesAreRefusedWithTheLineAndChangeNothing) {
  struct TCase {
    const char* name;
    std::string text;
    int line;
  };
  const std::vector<TCase> cases = {
      {"not a registry file", "hello\r\n", 1},
      {"empty file", "", 1},
      {"value before any key", "REGEDIT4\r\n\r\n\"A\"=\"x\"\r\n", 3},
      {"bad hex digit", Head + "\"A\"=hex:01,0g\r\n", 7},
      {"hex byte too long", Head + "\"A\"=hex:012\r\n", 7},
      {"bad hex on a continuation line", Head + "\"A\"=hex:01,\\\r\n  02,x1\r\n", 8},
      {"continuation past the end", Head + "\"A\"=hex:01,\\", 7},
      {"doubled comma", Head + "\"A\"=hex:01,,02\r\n", 7},
      {"trailing comma", Head + "\"A\"=hex:01,\r\n", 7},
      {"bad hex type", Head + "\"A\"=hex(z):01\r\n", 7},
      {"unterminated value", Head + "\"A\"=\"abc\r\n", 7},
      {"unterminated name", Head + "\"A=\"abc\"\r\n", 7},
      {"text after the value", Head + "\"A\"=\"abc\" x\r\n", 7},
      {"unknown escape", Head + "\"A\"=\"a\\nb\"\r\n", 7},
      {"bad dword", Head + "\"A\"=dword:12345678z\r\n", 7},
      {"dword too long", Head + "\"A\"=dword:123456789\r\n", 7},
      {"empty dword", Head + "\"A\"=dword:\r\n", 7},
      {"unknown type", Head + "\"A\"=qword:1\r\n", 7},
      {"missing =", Head + "\"A\" \"x\"\r\n", 7},
      {"unclosed key", Head + "[HKEY_CURRENT_USER\\Software\r\n", 7},
      {"stray line", Head + "\"A\"=\"1\"\r\nstray\r\n", 8},
      // A key line must name the root or a key below it.
      {"deletion of no key", Head + "[-]\r\n", 7},
      {"deletion of a lone separator", Head + "[-\\]\r\n", 7},
      {"empty key", Head + "[]\r\n\"A\"=\"x\"\r\n", 7},
      {"lone separator", Head + "[\\]\r\n", 7},
      {"the hive alone", Head + "[-HKEY_CURRENT_USER]\r\n", 7},
      {"deletion of an ancestor of the root", Head + "[-HKEY_CURRENT_USER\\Software\\Fallowmere]\r\n", 7},
      {"an ancestor of the root", Head + "[HKEY_CURRENT_USER\\Software]\r\n", 7},
      {"another hive", Head + "[HKEY_LOCAL_MACHINE\\Software\\Fallowmere\\Harbinet\\X]\r\n", 7},
      {"another program", Head + "[-HKEY_CURRENT_USER\\Software\\Other\\Program]\r\n", 7},
      {"a name that starts like the root", Head + "[-Software\\Fallowmere\\HarbinetX]\r\n", 7},
      {"key name too long", Head + "[Software\\Fallowmere\\Harbinet\\" + std::string(256, 'k') + "]\r\n", 7},
  };
  for (const auto& c : cases) {
    TWinRegistry reg;
    reg.WriteString("K", "A", "before");
    // Head would change A and delete Keep if any of it were applied.
    reg.WriteString("Keep", "X", "y");
    const std::string before = reg.ExportText();
    try {
      reg.ImportText(c.text);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const ERegistryFormat& e) {
      EXPECT_EQ(e.Line(), c.line) << c.name << ": " << e.what();
    }
    // Every refused file leaves the export exactly as before.
    EXPECT_EQ(reg.ExportText(), before) << c.name;
  }
}

/*
 * Exercises the in-memory key store. Missing or wrongly typed reads give back the caller's
 * default. Key and value names match regardless of case. Numbered lists are read and trimmed by
 * their Count and item names. A store survives a round trip through a text file, which is written
 * with private permissions, replaced as a whole and left alone when nothing changed. Each test
 * builds its own TWinRegistry, and the file tests work inside a TTempDir, so no test sees
 * another's state.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "core/Log.h"
#include "core/WinRegistry.h"

namespace {

// Binary mode keeps every "\r\n" as written, so the text compares exactly with what a save
// produced; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects warnings for the duration of a test.
class TLogCapture {
public:
  TLogCapture() {
    // The lambda holds `this`, so the destructor must restore the previous sink before Lines goes
    // away; only warnings are kept, and the other levels are dropped.
    previous_ = SetLogSink([this](TLogLevel level, const std::string& text) {
      if (level == TLogLevel::Warning) Lines.push_back(text);
    });
  }
  ~TLogCapture() { SetLogSink(previous_); }
  std::vector<std::string> Lines;

private:
  TLogSink previous_;
};

// A store holding one value of every kind, with the awkward contents that
// must survive a save and a load byte for byte.
void FillEveryKind(TWinRegistry& reg) {
  std::string allBytes;
  // Covers byte values 1 to 255 only; the zero byte is tested on its own by the "Nul" value below.
  for (int c = 1; c < 256; ++c) allBytes += static_cast<char>(c);
  reg.WriteString("Kinds", "HighBytes", "Gr\xFC\xDF" "e \x80 \xFF");
  reg.WriteString("Kinds", "AllBytes", allBytes);
  reg.WriteString("Kinds", "Empty", "");
  reg.WriteString("Kinds", "Quotes", "say \"hi\" to C:\\Fido\\");
  reg.WriteString("Kinds", "Lines", "first\r\nsecond\nthird\r");
  // The length argument keeps the embedded zero; built from the literal alone, the string would
  // end at it and hold just "a".
  reg.WriteString("Kinds", "Nul", std::string("a\0b", 3));
  // An empty value name is the key's default value, and it must round-trip like any named one.
  reg.WriteString("Kinds", "", "default value");
  reg.WriteInteger("Kinds", "Negative", -42);
  reg.WriteInteger("Kinds", "Min", INT32_MIN);
  reg.WriteInteger("Kinds", "Max", INT32_MAX);
  reg.WriteBool("Kinds", "Flag", true);
  // Zero bytes with a null pointer must store an empty binary value without touching the pointer.
  reg.WriteBinary("Kinds", "NoBytes", 0, nullptr);
  std::vector<uint8_t> big(1000);
  // The product is truncated to a byte, e.g. i = 37 gives 259, stored as 3, so the 1000 bytes
  // cycle through varied values.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  reg.WriteBinary("Kinds", "Big", big.size(), big.data());
  // U+1F600 lies outside the Basic Multilingual Plane and takes a surrogate pair, i.e. two UTF-16
  // units.
  reg.WriteWideString("Kinds", "Wide", u"\u00C4rger \u20AC \U0001F600");
  reg.WriteWideString("Kinds\\Deeper\\Still", "EmptyWide", u"");
}

// Walks both trees from `key` down, comparing values and then subkeys level by level; the root is
// "", so its children are joined without a leading backslash.
void ExpectSameTree(const TWinRegistry& a, const TWinRegistry& b, const std::string& key = "") {
  // ASSERT returns only from this helper call, so the name lists are checked first and the loop
  // below dereferences only names both stores have.
  ASSERT_EQ(a.ValueNames(key), b.ValueNames(key)) << key;
  for (const auto& name : a.ValueNames(key)) {
    ASSERT_NE(b.FindValue(key, name), nullptr);
    EXPECT_EQ(*a.FindValue(key, name), *b.FindValue(key, name)) << key << " " << name;
  }
  ASSERT_EQ(a.SubKeys(key), b.SubKeys(key)) << key;
  for (const auto& sub : a.SubKeys(key)) ExpectSameTree(a, b, key.empty() ? sub : key + "\\" + sub);
}

}  // namespace

// DataSize tells three cases apart: -1 for a missing key, 0 for a missing value in an existing
// key, and the byte count otherwise; "Deutsch" gives 7, so no terminator is stored.
TEST(WinRegistry, MissingKeysAndValuesGiveTheDefaults) {
  TWinRegistry reg;
  reg.WriteString("Display", "Language", "Deutsch");
  EXPECT_EQ(reg.ReadString("Nowhere", "Language", "dflt"), "dflt");
  EXPECT_EQ(reg.ReadString("Display", "Missing", "dflt"), "dflt");
  EXPECT_EQ(reg.ReadInteger("Display", "Missing", 7), 7);
  EXPECT_TRUE(reg.ReadBool("Display", "Missing", true));
  EXPECT_EQ(reg.ReadWideString("Display", "Missing", u"w"), u"w");
  char buffer[4];
  EXPECT_EQ(reg.ReadBinary("Display", "Missing", sizeof buffer, buffer), 0u);
  EXPECT_FALSE(reg.ValueExists("Nowhere", "Language"));
  EXPECT_FALSE(reg.ValueExists("Display", "Missing"));
  EXPECT_EQ(reg.DataSize("Nowhere", "Language"), -1);
  EXPECT_EQ(reg.DataSize("Display", "Missing"), 0);
  EXPECT_EQ(reg.DataSize("Display", "Language"), 7);
}

TEST(WinRegistry, KeysAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  TWinRegistry reg;
  reg.WriteInteger("Forms\\MainForm\\", "Width", 640);
  EXPECT_EQ(reg.ReadInteger("FORMS\\mainform", "WIDTH", 0), 640);
  EXPECT_TRUE(reg.KeyExists("forms"));
  EXPECT_TRUE(reg.KeyExists("\\Forms\\MainForm"));
  EXPECT_TRUE(reg.KeyExists(""));
  reg.WriteInteger("FORMS\\MAINFORM", "WIDTH", 800);
  EXPECT_EQ(reg.SubKeys(""), std::vector<std::string>{"Forms"});
  EXPECT_EQ(reg.SubKeys("forms"), std::vector<std::string>{"MainForm"});
  EXPECT_EQ(reg.ValueNames("Forms\\MainForm"), std::vector<std::string>{"Width"});
  EXPECT_EQ(reg.ReadInteger("Forms\\MainForm", "Width", 0), 800);
}

TEST(WinRegistry, WideTextsAreTwoBytesPerUnitAndAnOddByteIsIgnored) {
  TWinRegistry reg;
  reg.WriteWideString("Names", "Item1", u"J\u00F6r");
  EXPECT_EQ(reg.DataSize("Names", "Item1"), 6);
  const uint8_t expected[] = {'J', 0, 0xF6, 0, 'r', 0};
  EXPECT_EQ(reg.FindValue("Names", "Item1")->Data, std::vector<uint8_t>(std::begin(expected), std::end(expected)));
  const uint8_t seven[] = {'a', 0, 'b', 0, 'c', 0, 'd'};
  reg.WriteBinary("Names", "Odd", sizeof seven, seven);
  EXPECT_EQ(reg.ReadWideString("Names", "Odd", u""), u"abc");
}

// ReadBinary copies the smaller of the stored size and the buffer size and returns that count: 3
// for the 3-byte buffer, 5 for the 8-byte one, whose sixth byte stays 0.
TEST(WinRegistry, BinaryReadsCopyAtMostTheBuffer) {
  TWinRegistry reg;
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  reg.WriteBinary("Packers\\Packer1", "Signature", sizeof bytes, bytes);
  uint8_t small[3] = {};
  EXPECT_EQ(reg.ReadBinary("Packers\\Packer1", "Signature", sizeof small, small), 3u);
  EXPECT_EQ(small[2], 3);
  uint8_t large[8] = {};
  EXPECT_EQ(reg.ReadBinary("Packers\\Packer1", "Signature", sizeof large, large), 5u);
  EXPECT_EQ(large[4], 5);
  EXPECT_EQ(large[5], 0);
}

// Five reads of the wrong kind each log one warning; the warning names the key but never the
// stored text.
TEST(WinRegistry, WrongKindReadsTheDefaultAndLogsWithoutTheContent) {
  TWinRegistry reg;
  reg.WriteString("Mailer", "Password", "secret!");
  reg.WriteInteger("Mailer", "Port", 24554);
  // The capture starts after the writes, so only the warnings from the reads below are counted.
  TLogCapture log;
  EXPECT_EQ(reg.ReadInteger("Mailer", "Password", 5), 5);
  EXPECT_EQ(reg.ReadString("Mailer", "Port", "x"), "x");
  EXPECT_FALSE(reg.ReadBool("Mailer", "Password", false));
  EXPECT_EQ(reg.ReadWideString("Mailer", "Password", u"w"), u"w");
  char buffer[8];
  EXPECT_EQ(reg.ReadBinary("Mailer", "Port", sizeof buffer, buffer), 0u);
  ASSERT_EQ(log.Lines.size(), 5u);
  for (const auto& line : log.Lines) {
    EXPECT_NE(line.find("Mailer"), std::string::npos) << line;
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
  // The first warning comes from the integer read of "Password" and also names the value.
  EXPECT_NE(log.Lines[0].find("Password"), std::string::npos);
}

// DeleteValue matches "name" against "Name" and leaves the key in place; DeleteKey removes only
// the subkey, so the parent's own values stay.
TEST(WinRegistry, DeleteValueAndKey) {
  TWinRegistry reg;
  reg.WriteString("Areas\\Area1", "Name", "FIDOTEST");
  reg.WriteString("Areas", "Keep", "x");
  reg.DeleteValue("Areas\\Area1", "name");
  EXPECT_FALSE(reg.ValueExists("Areas\\Area1", "Name"));
  EXPECT_TRUE(reg.KeyExists("Areas\\Area1"));
  reg.DeleteKey("areas\\AREA1");
  EXPECT_FALSE(reg.KeyExists("Areas\\Area1"));
  EXPECT_TRUE(reg.ValueExists("Areas", "Keep"));
}

// A list is a Count value plus Item1 to ItemN. Rewriting it shorter must remove the items above
// the new Count, and ReadStringList replaces the vector's contents, so "stale" is gone.
TEST(WinRegistry, StringListsShrinkWithoutLeftovers) {
  TWinRegistry reg;
  reg.WriteStringList("Names", {"a", "b", "c", "d", "e"});
  reg.WriteStringList("Names", {"x", "y", "z"});
  std::vector<std::string> list{"stale"};
  reg.ReadStringList("Names", list);
  EXPECT_EQ(list, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_FALSE(reg.ValueExists("Names", "Item4"));
  EXPECT_FALSE(reg.ValueExists("Names", "Item5"));

  reg.WriteWideStringList("Titles", {u"\u00C4", u"b", u"c"});
  reg.WriteWideStringList("Titles", {u"\u00E4"});
  std::vector<std::u16string> wide;
  reg.ReadWideStringList("Titles", wide);
  EXPECT_EQ(wide, std::vector<std::u16string>{u"\u00E4"});
  // Only Count and Item1 remain, with no trace of the three-item list written before.
  EXPECT_EQ(reg.ValueNames("Titles"), (std::vector<std::string>{"Count", "Item1"}));
}

// Count says 4 but only Item2 and Item3 exist: the list ends at Item3, the last stored item, and
// the missing Item1 before it reads as "".
TEST(WinRegistry, MissingListItemsInsideTheListReadEmpty) {
  TWinRegistry reg;
  reg.WriteInteger("Names", "Count", 4);
  reg.WriteString("Names", "Item2", "two");
  reg.WriteString("Names", "Item3", "three");
  std::vector<std::string> list;
  reg.ReadStringList("Names", list);
  EXPECT_EQ(list, (std::vector<std::string>{"", "two", "three"}));
}

// A reader builds the items up to the last one stored, never more than Count
// says: a Count without its items creates nothing.
TEST(WinRegistry, ListCountsAreLimitedToTheItemsStored) {
  // Each case sets Count, creates the item subkeys and item values named, and gives the ReadCount
  // result expected for the prefix "Uplink".
  struct TCase {
    const char* name;
    int32_t count;
    std::vector<std::string> subkeys, values;
    int32_t expected;
  };
  // The result is the highest item number stored, capped at Count: Count 0xFFFF with items 1 and 2
  // gives 2, and Count 2 with items 1, 2, 3 and 9 gives 2. A negative Count gives 0, a gap still
  // reaches item 3, and value items count too (Uplink4 gives 4). Leading zeros, trailing letters
  // and numbers too long to fit make no item.
  const std::vector<TCase> cases = {
      {"as written", 3, {"Uplink1", "Uplink2", "Uplink3"}, {}, 3},
      {"Count alone", 0xFFFF, {}, {}, 0},
      {"Count beyond the last item", 0xFFFF, {"Uplink1", "Uplink2"}, {}, 2},
      {"impossible Count", 2000000000, {"Uplink1"}, {}, 1},
      {"negative Count", -5, {"Uplink1"}, {}, 0},
      {"a gap keeps the later item", 3, {"Uplink1", "Uplink3"}, {}, 3},
      {"leftovers above Count", 2, {"Uplink1", "Uplink2", "Uplink3", "Uplink9"}, {}, 2},
      {"names that are no items", 9, {"Uplink01", "Uplinkx", "UUCP", "Uplink99999999999999999999"}, {"Uplink4x"}, 0},
      {"value items", 5, {}, {"Uplink1", "Uplink4"}, 4},
      {"other case", 2, {"UPLINK2"}, {}, 2},
  };
  for (const auto& c : cases) {
    // A fresh store per case, so items from one case cannot raise another's count.
    TWinRegistry reg;
    reg.WriteInteger("UplinksW", "Count", c.count);
    for (const auto& sub : c.subkeys) reg.WriteString("UplinksW\\" + sub, "Name", "x");
    for (const auto& value : c.values) reg.WriteString("UplinksW", value, "x");
    EXPECT_EQ(reg.ReadCount("UplinksW", "Uplink"), c.expected) << c.name;
  }
  TWinRegistry reg;
  // A key that does not exist counts as an empty list.
  EXPECT_EQ(reg.ReadCount("Missing", "Uplink"), 0);
}

// With the prefix "area" (any case), subkeys Area3 and Area10 lie above 2 and go; Area02, Areax
// and Prototype are not plain numbered items and stay. Among the values, Item3 and the overlong
// Item number go too, while Item1 and Count stay.
TEST(WinRegistry, RemoveItemsAboveTouchesOnlyNumberedItemsAboveCount) {
  TWinRegistry reg;
  for (const char* sub : {"Area1", "Area2", "Area3", "Area10", "Prototype", "Area02", "Areax"})
    reg.WriteString(std::string("Areas\\") + sub, "Name", sub);
  for (const char* value : {"Item1", "Item3", "Count", "Item99999999999999999999"})
    reg.WriteString("Areas", value, "v");
  reg.RemoveItemsAbove("Areas", "area", 2);
  // SubKeys lists the names in the sorted order spelled out here, which puts "Area02" before
  // "Area1".
  EXPECT_EQ(reg.SubKeys("Areas"), (std::vector<std::string>{"Area02", "Area1", "Area2", "Areax", "Prototype"}));
  EXPECT_EQ(reg.ValueNames("Areas"), (std::vector<std::string>{"Count", "Item1"}));
}

TEST(WinRegistry, EveryKindSurvivesSaveAndLoad) {
  TTempDir dir;
  auto file = dir.Path() / "harbinet.reg";
  TWinRegistry reg;
  FillEveryKind(reg);
  reg.Save(file);
  TWinRegistry loaded;
  // Load must replace the whole store, so this stale key has to vanish, or the root comparison in
  // ExpectSameTree fails.
  loaded.WriteString("Old", "Stale", "gone after load");
  loaded.Load(file);
  ExpectSameTree(reg, loaded);
  EXPECT_EQ(loaded.ReadWideString("Kinds", "Wide", u""), u"\u00C4rger \u20AC \U0001F600");
  EXPECT_TRUE(loaded.KeyExists("Kinds\\Deeper\\Still"));
  // Equal export text shows that the loaded tree serialises exactly like the one that was saved.
  EXPECT_EQ(loaded.ExportText(), reg.ExportText());
}

// An existing file open to everyone must end up mode 0600 after the save, with no temporary file
// left beside it. Loading a file that does not exist empties the store.
TEST(WinRegistry, SavedFileIsPrivateAndLoadingNothingGivesAnEmptyStore) {
  TTempDir dir;
  auto file = dir.Path() / "harbinet.reg";
  {
    std::ofstream old(file);
    old << "REGEDIT4\r\n";
  }
  std::filesystem::permissions(file, std::filesystem::perms::all);
  TWinRegistry reg;
  reg.WriteString("Mailer", "Password", "secret");
  reg.Save(file);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

  TWinRegistry fresh;
  fresh.WriteString("A", "B", "C");
  fresh.Load(dir.Path() / "absent.reg");
  EXPECT_FALSE(fresh.KeyExists("A"));
}

// A save replaces the file (a new inode); one that would write the same
// private file again leaves it alone.
TEST(WinRegistry, ASaveThatChangesNothingLeavesTheFileAlone) {
  TTempDir dir;
  const auto file = dir.Path() / "harbinet.reg";
  // EXPECT rather than ASSERT, because this lambda returns a value and ASSERT can be used only in
  // a function returning void.
  const auto inode = [&file] {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_ino;
  };
  TWinRegistry reg;
  reg.WriteString("Mailer", "Password", "secret");
  reg.Save(file);
  const ino_t first = inode();
  reg.Save(file);
  TWinRegistry loaded;
  loaded.Load(file);
  loaded.Save(file);
  EXPECT_EQ(inode(), first) << "the same tree is not written again";

  // The content is unchanged; only the permission change makes this save write the file anew.
  std::filesystem::permissions(file, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
  reg.Save(file);
  EXPECT_NE(inode(), first) << "a file others may read is written private again";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const ino_t second = inode();
  reg.WriteString("Mailer", "Password", "secreT");
  reg.Save(file);
  EXPECT_NE(inode(), second);
  EXPECT_NE(ReadFile(file).find("secreT"), std::string::npos);
}

// A 4096-byte file size limit makes the 100000-byte save fail partway. The save must throw
// ERegistryIo naming the file, keep the old content and leave no temporary file in the directory.
TEST(WinRegistry, FailedSaveLeavesTheOldFileIntact) {
  TTempDir dir;
  auto file = dir.Path() / "harbinet.reg";
  TWinRegistry reg;
  reg.WriteString("Display", "Language", "Deutsch");
  reg.Save(file);
  const std::string before = ReadFile(file);

  std::vector<uint8_t> big(100000, 0xAB);
  reg.WriteBinary("Big", "Data", big.size(), big.data());
  // A file size limit makes the write of the new content fail halfway.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past the soft RLIMIT_FSIZE limit raises SIGXFSZ, which by default ends the process;
  // ignored, it makes the write fail with an error instead.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = old;
  limited.rlim_cur = 4096;
  // The old limit and handler are restored before any EXPECT, so a failing check cannot leave the
  // limit on for later tests.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool threw = false;
  std::string message;
  try {
    reg.Save(file);
  } catch (const ERegistryIo& e) {
    threw = true;
    message = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(threw);
  EXPECT_NE(message.find(file.filename().string()), std::string::npos) << message;
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(WinRegistry, SaveIntoAMissingDirectoryThrows) {
  TTempDir dir;
  TWinRegistry reg;
  EXPECT_THROW(reg.Save(dir.Path() / "no" / "such" / "harbinet.reg"), ERegistryIo);
}

// The fourth line of the file holds a dword that is not hexadecimal, so Load throws
// ERegistryFormat reporting "path:4: reason". The store keeps its earlier contents and gains
// nothing from the file's earlier lines.
TEST(WinRegistry, MalformedStoreFileIsRefusedAndTheStoreKept) {
  TTempDir dir;
  auto file = dir.Path() / "harbinet.reg";
  {
    std::ofstream out(file, std::ios::binary);
    out << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\A]\r\n\"X\"=dword:zz\r\n";
  }
  TWinRegistry reg;
  reg.WriteString("Keep", "Me", "yes");
  try {
    reg.Load(file);
    FAIL() << "malformed file loaded";
  } catch (const ERegistryFormat& e) {
    EXPECT_EQ(e.Line(), 4);
    EXPECT_EQ(std::string(e.what()), file.string() + ":4: bad dword (expected 1 to 8 hexadecimal digits)");
  }
  EXPECT_EQ(reg.ReadString("Keep", "Me", ""), "yes");
  EXPECT_FALSE(reg.KeyExists("A"));
}

// The stored form of an area's settings: the 539-byte record byte for byte,
// the values beside it, the legacy values, and the file names made from
// area tags.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/SafeFileName.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/AreaSettings.h"

namespace {
std::vector<uint8_t> Fixture(const std::string& name) {
  std::ifstream in(std::string(HARBINET_TEST_DATA) + "/msgbase/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The area the fixture area-record.bin holds.
TStoredArea FixtureArea() {
  TStoredArea area;
  area.Name = "FIDO.GER";
  area.Filename = "FidoGer";
  TAreaSettings& s = area.Settings;
  s.MaxAge = 30;
  s.MaxNumber = 2500;
  s.Textgroup = 1;
  s.Type = AreaType::Internal;
  s.Uplink = 2;
  s.TabsToSpaces = true;
  s.NoSZ = false;
  s.NoUmlaute = true;
  s.Reflow = false;
  s.ApplyAge = true;
  s.ApplyNumber = false;
  s.Maintain = true;
  return area;
}
}  // namespace

TEST(AreaRecord, PacksAndUnpacksTheGoldenRecord) {
  std::vector<uint8_t> golden = Fixture("area-record.bin");
  ASSERT_EQ(golden.size(), AreaRecordSize);
  TAreaRecord packed = PackAreaRecord(FixtureArea());
  EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.end()), golden);

  TStoredArea read;
  read.Settings.NoSZ = true;  // every field must come from the record
  UnpackAreaRecord(std::span<const uint8_t, AreaRecordSize>(golden.data(), AreaRecordSize), read);
  EXPECT_EQ(read, FixtureArea());
}

TEST(AreaRecord, NegativeNumbersAndLongNames) {
  TStoredArea area;
  area.Name = std::string(300, 'N');
  area.Filename = "f";
  area.Settings.Uplink = -1;
  area.Settings.Textgroup = -1;
  area.Settings.Type = 255;
  TAreaRecord r = PackAreaRecord(area);
  EXPECT_EQ(r[16], 0xFF);
  EXPECT_EQ(r[19], 0xFF);
  EXPECT_EQ(r[12], 255);
  EXPECT_EQ(r[13], 0);
  EXPECT_EQ(r[20], 255);  // the name is cut to what the length byte can hold
  TStoredArea back;
  UnpackAreaRecord(r, back);
  EXPECT_EQ(back.Name, std::string(255, 'N'));
  EXPECT_EQ(back.Settings.Uplink, -1);
  EXPECT_EQ(back.Settings.Textgroup, -1);
  EXPECT_EQ(back.Settings.Type, 255);
}

TEST(AreaRecord, SavedAreaReadsBackWithValuesBesideTheRecord) {
  TWinRegistry store;
  TStoredArea area = FixtureArea();
  area.LastRead = 17;
  area.LastImport = 4;
  area.Settings.DefaultEncoding = 4;
  area.Settings.RandomOrig = false;
  area.Settings.NoRex = false;
  TRegValue mask;
  mask.Kind = TRegValueKind::Integer;
  mask.Number = 7;
  area.Settings.Masks.DisplayMask.SetValue("Flags", mask);
  SaveStoredArea(store, "Areas\\Area1", area);

  EXPECT_EQ(store.DataSize("Areas\\Area1", "Packed"), 539);
  EXPECT_FALSE(store.ValueExists("Areas\\Area1", "Name"));  // no legacy values
  EXPECT_EQ(store.ReadInteger("Areas\\Area1\\DisplayMask", "Flags", 0), 7);
  EXPECT_EQ(store.DataSize("Areas\\Area1\\Maintain", "Packed"), 12);

  TStoredArea read;
  LoadStoredArea(store, "Areas\\Area1", read, 2);
  EXPECT_EQ(read, area);
}

TEST(AreaRecord, DefaultMaintenanceMaskSparesHeldUnreadUnsentAndSentMail) {
  const TStoredKey mask = TAreaMasks::DefaultMaintenanceMask();
  const TRegValue* packed = mask.Value("Packed");
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(packed->Data, (std::vector<uint8_t>{0, 0, 0, 0, 0xD6, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(AreaRecord, RecordOfAnotherSizeReadsTheLegacyValues) {
  TWinRegistry store;
  const std::string key = "Areas\\Area1";
  std::vector<uint8_t> shortRecord(538, 0);
  store.WriteBinary(key, "Packed", shortRecord.size(), shortRecord.data());
  store.WriteString(key, "Name", "fido.ger");
  store.WriteInteger(key, "Type", AreaType::Netmail);
  store.WriteInteger(key, "MaxAge", 14);
  store.WriteBool(key, "NoSZ", false);
  store.WriteInteger(key, "Uplink", 1);

  TStoredArea area;
  LoadStoredArea(store, key, area, 11);
  EXPECT_EQ(area.Name, "fido.ger");
  EXPECT_EQ(area.Filename, "fido.ger");  // an empty file name becomes the name
  EXPECT_EQ(area.Settings.Type, AreaType::Netmail);
  EXPECT_EQ(area.Settings.MaxAge, 14);
  EXPECT_FALSE(area.Settings.NoSZ);
  EXPECT_EQ(area.Settings.Uplink, 1);
  // Legacy defaults.
  EXPECT_EQ(area.Settings.Textgroup, -1);
  EXPECT_EQ(area.Settings.MaxNumber, 1000);
  EXPECT_TRUE(area.Settings.Maintain);
  EXPECT_EQ(area.Settings.DefaultEncoding, 11);  // the configured default
  EXPECT_EQ(area.LastRead, 0);
  EXPECT_EQ(area.LastImport, -1);
}

TEST(AreaRecord, MissingKeyKeepsTheSettingsOfANewArea) {
  TWinRegistry store;
  TStoredArea area;
  area.Name = "NETMAIL";
  LoadStoredArea(store, "Areas\\Netmail", area, 4);
  EXPECT_EQ(area.Name, "NETMAIL");
  EXPECT_EQ(area.Settings.Textgroup, 0);
  EXPECT_EQ(area.Settings.DefaultEncoding, 4);
  EXPECT_EQ(area.Settings.Masks, TAreaMasks());
}

TEST(AreaRecord, LegacyKeyWithoutNameReadsNothingElse) {
  TWinRegistry store;
  store.WriteInteger("Areas\\Area1", "MaxAge", 14);
  TStoredArea area;
  LoadStoredArea(store, "Areas\\Area1", area, 2);
  EXPECT_TRUE(area.Name.empty());
  EXPECT_EQ(area.Settings.MaxAge, 90);
}

TEST(AreaFileNames, OutsideNamesBecomeOneSafeComponent) {
  struct Case {
    std::string tag, fileName;
  } cases[] = {
      {"FIDO.GER", "FIDO.GER"},
      {"a/b:c", "a.b.c"},
      {"R50.SYSOP", "R50.SYSOP"},
      {"<>\\?*\"|", "_______"},
      {"..", "__"},
      {".", "_"},
      {"", "_"},
      {"../../etc/passwd", "_.....etc.passwd"},
      {".hidden", "_hidden"},
      {"-rf", "_rf"},
      {"--help", "_-help"},
      {std::string("a\x01z\x1b[2J\x7f", 8), "a_z_[2J_"},
      {std::string("nul\0byte", 8), "nul_byte"},
      {std::string(300, 'x'), std::string(SafeFileNameMaxBytes, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(AreaFileName(c.tag), c.fileName) << c.tag;
}

TEST(AreaFileNames, SafeComponentKeepsWhatIsAlreadySafe) {
  EXPECT_EQ(SafeFileNameComponent("../x"), ".._x");
  EXPECT_EQ(SafeFileNameComponent("/"), "_");
  EXPECT_EQ(SafeFileNameComponent("..."), "___");
  EXPECT_EQ(SafeFileNameComponent(".hidden"), ".hidden");
  EXPECT_EQ(SafeFileNameComponent("Größe ÄÖÜ.txt"), "Größe ÄÖÜ.txt");
  EXPECT_EQ(SafeFileNameComponent("a b\\c"), "a b\\c");
  EXPECT_EQ(SafeFileNameComponent("abcdef", 3), "abc");
}

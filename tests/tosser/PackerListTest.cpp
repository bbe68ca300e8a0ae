// The packer list: storage, signatures with offsets and wildcards, the
// choice of the unpacker, the unpack command forms and the one-time upgrades.
#include <gtest/gtest.h>

#include <sstream>

#include "TempDir.h"
#include "core/UserNotifier.h"
#include "core/WinRegistry.h"
#include "tosser/PackerArchives.h"
#include "tosser/PackerUpgrades.h"
#include "tosser/PckList.h"

namespace {

using packertest::WriteFile;
// Checks the packer list from storage to the choice of unpacker. A list saved to the store and
// loaded back keeps its names, commands, offsets and signatures. Each signature holds eight
// values, a byte or the wildcard X, and is compared with the file's bytes at an offset.
// FindUnpacker returns the first matching entry in list order. An unpack command starting with
// "Integrated" picks a built-in unpacker by its second word. ApplyPackerUpgrades adds the standard
// packers and built-in unpackers once for each marker it keeps in the store.
constexpr int32_t X = TPacker::AnyByte;

// Builds a packer with only the unpack command, offset and signature set; tests that need a pack
// command assign Pack themselves.
std::unique_ptr<TPacker> NewPacker(const std::string& unpack, int32_t offset,
                                   std::array<int32_t, TPacker::SignatureLength> signature) {
  auto p = std::make_unique<TPacker>();
  p->UnPack = unpack;
  p->Offset = offset;
  p->Signature = signature;
  return p;
}

TEST(PackerStore, SavedListReadsBackWithNamesInTheLegacyCodePage) {
  TPckList list;
  auto zip = NewPacker("Integrated UnZIP", 0, {0x50, 0x4B, X, X, X, X, X, X});
  zip->Pack = "zip -j";
  list.Add(u"PKZip", std::move(zip));
  // The second name holds a non-ASCII letter, so the test can check how names are stored.
  list.Add(u"Gepackt \u00e4", NewPacker("unarj e", 2048, {X, X, X, X, X, X, X, 0xFF}));
  TWinRegistry store;
  list.Save(store);

  EXPECT_EQ(store.ReadInteger("Packers", "Count", 0), 2);
  // The name is stored in the legacy code page: u00e4 becomes the single byte 0xE4, not a two-byte
  // UTF-8 sequence.
  EXPECT_EQ(store.ReadString("Packers\\Packer2", "Name", ""), "Gepackt \xe4");
  const TRegValue* signature = store.FindValue("Packers\\Packer1", "Signature");
  ASSERT_NE(signature, nullptr);
  // The signature is stored as 8 values of 4 bytes each, so 32 bytes.
  ASSERT_EQ(signature->Data.size(), 32u);
  // Each value is little-endian: 0x50 and 0x4B sit in the low byte with three zero bytes after
  // them, and the wildcard in the third slot is stored as four 0xFF bytes.
  EXPECT_EQ(std::vector<uint8_t>(signature->Data.begin(), signature->Data.begin() + 12),
            (std::vector<uint8_t>{0x50, 0, 0, 0, 0x4B, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

  TPckList back;
  back.Load(store);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Name(0), u"PKZip");
  EXPECT_EQ(back.Name(1), u"Gepackt \u00e4");
  EXPECT_EQ(back.Item(0)->Pack, "zip -j");
  EXPECT_EQ(back.Item(0)->UnPack, "Integrated UnZIP");
  // Wildcards survive the round trip, because the whole arrays compare equal.
  EXPECT_EQ(back.Item(0)->Signature, list.Item(0)->Signature);
  EXPECT_EQ(back.Item(1)->Offset, 2048);
  EXPECT_EQ(back.Item(1)->Signature, list.Item(1)->Signature);
}

TEST(PackerStore, MissingValuesAndAShortSignatureReadAsDefaults) {
  TWinRegistry store;
  store.WriteInteger("Packers", "Count", 1);
  // Nine bytes: two whole 4-byte values (0x1A, then a wildcard) and one stray byte 0x33.
  const uint8_t twoValues[] = {0x1A, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x33};
  store.WriteBinary("Packers\\Packer1", "Signature", sizeof twoValues, twoValues);
  TPckList list;
  list.Load(store);
  ASSERT_EQ(list.Count(), 1);
  // A packer whose Name value is missing loads under the name "?".
  EXPECT_EQ(list.Name(0), u"?");
  EXPECT_EQ(list.Item(0)->Offset, 0);
  EXPECT_EQ(list.Item(0)->UnPack, "");
  // The stray ninth byte is dropped, and the six slots with no stored value default to the
  // wildcard.
  EXPECT_EQ(list.Item(0)->Signature, (std::array<int32_t, 8>{0x1A, X, X, X, X, X, X, X}));
}

TEST(PackerStore, AShorterListRemovesTheItemsAboveItsCount) {
  TWinRegistry store;
  TPckList list;
  for (const char16_t* name : {u"A", u"B", u"C"})
    list.Add(name, std::make_unique<TPacker>());
  list.Save(store);
  // Deleting index 2 before index 1 keeps the second index pointing at "B"; the other order would
  // shift "C" down into index 1 first.
  list.Delete(2);
  list.Delete(1);
  list.Save(store);
  // Saving the shorter list must also delete the Packer2 and Packer3 keys left by the first save
  // of three.
  EXPECT_TRUE(store.KeyExists("Packers\\Packer1"));
  EXPECT_FALSE(store.KeyExists("Packers\\Packer2"));
  EXPECT_FALSE(store.KeyExists("Packers\\Packer3"));
  TPckList back;
  back.Load(store);
  EXPECT_EQ(back.Count(), 1);

  // A negative count yields an empty list, and Load replaces what `back` held before instead of
  // appending to it.
  store.WriteInteger("Packers", "Count", -5);
  back.Load(store);
  EXPECT_EQ(back.Count(), 0);
}

struct TSignatureCase {
  const char* What;
  int32_t Offset;
  std::array<int32_t, 8> Signature;
  std::string File;
  bool Matches;
};

TEST(PackerSignature, MatchesTheBytesAtTheOffsetWithWildcards) {
  const std::string pk = "PK\x03\x04" + std::string(30, 'z');
  // A signature matches only when the offset is not negative, offset + 8 does not pass the file
  // size, and every non-wildcard value equals its byte. For example, offset 4 in the 12-byte
  // "123456789012" reads bytes 4 to 11, "56789012", so '5' and '2' match; offset 5 would need 13
  // bytes.
  const TSignatureCase cases[] = {
      {"exact bytes at 0", 0, {0x50, 0x4B, X, X, X, X, X, X}, pk, true},
      {"one byte differs", 0, {0x50, 0x4C, X, X, X, X, X, X}, pk, false},
      {"all wildcards match any long file", 0, {X, X, X, X, X, X, X, X}, "12345678", true},
      {"seven bytes are too short", 0, {X, X, X, X, X, X, X, X}, "1234567", false},
      {"offset + 8 is exactly the size", 4, {'5', X, X, X, X, X, X, '2'}, "123456789012", true},
      {"offset + 8 is one past the end", 5, {X, X, X, X, X, X, X, X}, "123456789012", false},
      {"offset beyond the end", 100, {X, X, X, X, X, X, X, X}, pk, false},
      {"high byte values", 1, {0xFF, 0x80, X, X, X, X, X, X}, std::string("\x00\xff\x80zzzzzzzz", 11), true},
      {"lha pattern", 0, {X, X, 0x2D, 0x6C, 0x68, X, 0x2D, X}, std::string("\x1e\x55-lh0-xxxxxxx"), true},
      {"a value out of byte range never matches", 0, {300, X, X, X, X, X, X, X}, pk, false},
      {"a negative offset never matches", -1, {X, X, X, X, X, X, X, X}, pk, false},
  };
  for (const TSignatureCase& c : cases) {
    auto packer = NewPacker("", c.Offset, c.Signature);
    std::istringstream file(c.File);
    EXPECT_EQ(SignatureMatches(*packer, file), c.Matches) << c.What;
  }
}

TEST(PackerSignature, FindUnpackerTakesTheFirstMatchInListOrder) {
  TTempDir dir;
  const auto zip = dir.Path() / "bundle.mo0";
  WriteFile(zip, "PK\x03\x04 and more bytes");
  const auto text = dir.Path() / "plain.txt";
  WriteFile(text, "no archive at all");
  const auto tiny = dir.Path() / "tiny";
  WriteFile(tiny, "PK");

  TPckList list;
  // Both Zip1 and Zip2 match the zip file; only their order in the list decides which one is
  // returned.
  list.Add(u"Other", NewPacker("", 0, {0x60, 0xEA, X, X, X, X, X, X}));
  list.Add(u"Zip1", NewPacker("", 0, {0x50, 0x4B, X, X, X, X, X, X}));
  list.Add(u"Zip2", NewPacker("", 0, {0x50, X, X, X, X, X, X, X}));
  EXPECT_EQ(list.FindUnpacker(zip), list.Item(1));
  // MoveUp(2) swaps indices 2 and 1, so Zip2 now comes before Zip1 and wins.
  list.MoveUp(2);
  // FindPacker finds "Zip2" from "zip2", so name lookup ignores case.
  EXPECT_EQ(list.FindUnpacker(zip), list.FindPacker(u"zip2"));
  EXPECT_EQ(list.FindUnpacker(text), nullptr);
  // A file shorter than eight bytes, a missing file and a directory all give nullptr rather than
  // an error.
  EXPECT_EQ(list.FindUnpacker(tiny), nullptr);
  EXPECT_EQ(list.FindUnpacker(dir.Path() / "missing"), nullptr);
  EXPECT_EQ(list.FindUnpacker(dir.Path()), nullptr);
}

TEST(PackerCommand, IntegratedUnpackersAreNamedByTheirSecondWord) {
  // The first word must be "integrated" in any case. Leading blanks and a tab between the words
  // are allowed, and words after the second are ignored. An unknown second word, or the words in
  // the wrong order, gives None.
  const std::pair<const char*, TIntegratedUnpacker> cases[] = {
      {"Integrated UnZIP", TIntegratedUnpacker::Zip},    {"Integrated unzip", TIntegratedUnpacker::Zip},
      {"INTEGRATED UnArj", TIntegratedUnpacker::Arj},    {"Integrated UnARC", TIntegratedUnpacker::Arc},
      {"  integrated\tUnLHA -x", TIntegratedUnpacker::Lha}, {"Integrated UnRAR", TIntegratedUnpacker::Rar},
      {"Integrated UnFoo", TIntegratedUnpacker::None},  {"Integrated", TIntegratedUnpacker::None},
      {"pkunzip -o", TIntegratedUnpacker::None},        {"", TIntegratedUnpacker::None},
      {"UnZIP Integrated", TIntegratedUnpacker::None},
  };
  for (const auto& [command, expected] : cases) {
    EXPECT_EQ(IntegratedUnpackerOf(command), expected) << command;
    TPacker packer;
    packer.UnPack = command;
    EXPECT_EQ(IsIntegrated(packer), expected != TIntegratedUnpacker::None) << command;
  }
  // This only asks whether the command names the integrated form, so it is true even for a second
  // word that IntegratedUnpackerOf rejects.
  EXPECT_TRUE(NamesIntegratedUnpacker("integrated UnFoo"));
  EXPECT_FALSE(NamesIntegratedUnpacker("unzip -o"));
}

// Fails the test when anything asks the person at the screen.
class TNoQuestions : public TUserNotifier {
public:
  // Any question from the upgrades fails the test, and the answer is "no".
  bool AskYesNo(const std::u16string&) override {
    ADD_FAILURE() << "a question was asked";
    return false;
  }
};

class PackerUpgrades : public ::testing::Test {
protected:
  // The notifier is a member, so TearDown must unregister it before the fixture is destroyed;
  // otherwise the global setting would point at a dead object.
  void SetUp() override { SetUserNotifier(&notifier); }
  void TearDown() override { SetUserNotifier(nullptr); }
  TNoQuestions notifier;
  TWinRegistry store;
  TPckList list;
};

// PKZip is created with the corrected pack command "pkzip" at once, so a
// fresh profile does not change again at its second start.
TEST_F(PackerUpgrades, AFreshConfigurationGetsTheFiveStandardPackers) {
  // The store starts empty, so no upgrade marker is set and every upgrade runs.
  ApplyPackerUpgrades(list, store);
  ASSERT_EQ(list.Count(), 5);
  const char16_t* names[] = {u"ARJ", u"LHArc", u"PKZip", u"PKArc", u"RAR"};
  const char* packs[] = {"arj a", "lha a", "pkzip", "pkarc -a", "rar a -r"};
  const char* unpacks[] = {"Integrated UnARJ", "Integrated UnLHA", "Integrated UnZIP", "Integrated UnARC",
                           "Integrated UnRAR"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(list.Name(i), names[i]);
    EXPECT_EQ(list.Item(i)->Pack, packs[i]);
    EXPECT_EQ(list.Item(i)->UnPack, unpacks[i]);
    EXPECT_EQ(list.Item(i)->Offset, 0);
  }
  EXPECT_EQ(list.Item(0)->Signature, (std::array<int32_t, 8>{0x60, 0xEA, X, X, X, X, X, X}));
  EXPECT_EQ(list.Item(1)->Signature, (std::array<int32_t, 8>{X, X, 0x2D, 0x6C, 0x68, X, 0x2D, X}));
  EXPECT_EQ(list.Item(2)->Signature, (std::array<int32_t, 8>{0x50, 0x4B, X, X, X, X, X, X}));
  EXPECT_EQ(list.Item(3)->Signature, (std::array<int32_t, 8>{0x1A, X, X, X, X, X, X, X}));
  EXPECT_EQ(list.Item(4)->Signature, (std::array<int32_t, 8>{0x52, 0x61, 0x72, X, X, X, X, X}));
  // Each upgrade leaves a marker under "Updates", so a later call can skip it.
  for (const char* marker : {"Standard Packers", "Integrated UnZIP", "Integrated UnARJ", "Integrated UnLHA",
                             "Integrated UnRAR", "Integrated Packers"})
    EXPECT_TRUE(store.ReadBool("Updates", marker, false)) << marker;

  // A second call on the same store changes neither the count nor the corrected PKZip pack
  // command.
  ApplyPackerUpgrades(list, store);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Item(2)->Pack, "pkzip");
}

TEST_F(PackerUpgrades, StandardPackersDoNotReplaceOnesOfTheSameName) {
  auto zip = NewPacker("pkunzip -o", 0, {0x50, 0x4B, X, X, X, X, X, X});
  zip->Pack = "pkzip a";
  // The existing name differs from "PKZip" only in case, so the standard packer counts as present
  // and is not added again.
  list.Add(u"pkzip", std::move(zip));
  ApplyPackerUpgrades(list, store);
  // Four standard packers are added next to the existing one, which stays first.
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Name(0), u"pkzip");
  EXPECT_EQ(list.Item(0)->UnPack, "pkunzip -o");
  // The existing unpack command is kept, but the pack command is still corrected to "pkzip".
  EXPECT_EQ(list.Item(0)->Pack, "pkzip");
}

TEST_F(PackerUpgrades, OlderConfigurationsGetTheBuiltInUnpackersWithoutAQuestion) {
  // These markers say the standard packers and the RAR unpacker were already handled, so those two
  // upgrades are skipped.
  store.WriteBool("Updates", "Standard Packers", true);
  store.WriteBool("Updates", "Integrated UnRAR", true);
  list.Add(u"ARJ", NewPacker("unarj e", 0, {0x60, 0xEA, X, X, X, X, X, X}));
  list.Add(u"RAR", NewPacker("unrar e", 0, {0x52, 0x61, 0x72, X, X, X, X, X}));
  ApplyPackerUpgrades(list, store);
  // Only LHArc is added: because standard packers are marked done, the other missing standard ones
  // are not created.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.FindPacker(u"ARJ")->UnPack, "Integrated UnARJ");
  // RAR keeps its external command because its "Integrated UnRAR" marker was already set.
  EXPECT_EQ(list.FindPacker(u"RAR")->UnPack, "unrar e");
  ASSERT_NE(list.FindPacker(u"LHArc"), nullptr);
  // The missing LHArc packer is appended at the end of the list, after the two existing entries.
  EXPECT_EQ(list.Name(2), u"LHArc");
  EXPECT_EQ(list.FindPacker(u"LHArc")->UnPack, "Integrated UnLHA");
  EXPECT_EQ(list.FindPacker(u"LHArc")->Pack, "lha a");
  EXPECT_TRUE(store.ReadBool("Updates", "Integrated UnLHA", false));
}

}  // namespace

// The description of a file to hatch, taken from the file_id.diz of its
// archive; the working directory never stays behind.
#include "tosser/HatchDescription.h"

#include <gtest/gtest.h>

#include "FileText.h"
#include "TempDir.h"
#include "core/WinRegistry.h"
#include "tosser/PackerArchives.h"
#include "tosser/PackerUpgrades.h"
#include "tosser/PckList.h"

namespace {
namespace fs = std::filesystem;

class HatchDescription : public ::testing::Test {
protected:
  HatchDescription() {
    fs::create_directories(work);
    TWinRegistry store;
    ApplyPackerUpgrades(packers, store);
  }
  std::optional<std::vector<std::u16string>> Of(const fs::path& file) {
    auto lines = ArchiveDescription(file, packers, work);
    EXPECT_TRUE(fs::is_empty(work)) << "the working directory stayed";
    return lines;
  }

  TTempDir dir;
  fs::path work = dir.Path() / "tmp", archive = dir.Path() / "prog.zip";
  TPckList packers;
};

TEST_F(HatchDescription, LinesOfTheDizInAnyCaseAreReadInCodePage437) {
  packertest::WriteZip(archive, {{"README.TXT", "x"}, {"FILE_ID.DIZ", "Gr\x94\xE1" "e Sache\r\nzweite Zeile\r\n"}});
  EXPECT_EQ(Of(archive), (std::vector<std::u16string>{u"Größe Sache", u"zweite Zeile"}));
}

TEST_F(HatchDescription, AnArchiveWithoutDizGivesNoLinesAndAPlainFileNoAnswer) {
  packertest::WriteZip(archive, {{"README.TXT", "x"}});
  EXPECT_EQ(Of(archive), std::vector<std::u16string>{});
  WriteFileText(archive, "just text, no archive");
  EXPECT_EQ(Of(archive), std::nullopt);
  // A damaged archive of a known kind: unpacked nothing, so no description.
  WriteFileText(archive, std::string("PK\x03\x04", 4) + std::string(40, '\xff'));
  EXPECT_EQ(Of(archive), std::vector<std::u16string>{});
}

TEST_F(HatchDescription, WithoutAWorkingDirectoryTheDescriptionStays) {
  packertest::WriteZip(archive, {{"file_id.diz", "text"}});
  EXPECT_EQ(ArchiveDescription(archive, packers, dir.Path() / "missing" / "deeper"), std::nullopt);
}

TEST_F(HatchDescription, AnOverlongDizIsCut) {
  packertest::WriteZip(archive, {{"file_id.diz", std::string(MaxDescriptionBytes * 2, 'a')}});
  const auto lines = Of(archive);
  ASSERT_TRUE(lines && lines->size() == 1);
  EXPECT_EQ(lines->front().size(), MaxDescriptionBytes);
}
}  // namespace

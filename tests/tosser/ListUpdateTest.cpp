// The nodelist update: archives from the inbound, the list directory and
// the file areas are unpacked into the list directory, applied and
// compiled; what is taken, deleted, remembered and set aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileText.h"
#include "nodelist/NodelistFixtures.h"
#include "TempDir.h"
#include "core/TextHelpers.h"
#include "core/WinRegistry.h"
#include "tosser/ListUpdate.h"
#include "nodelist/NodelistLookup.h"
#include "tosser/PackerArchives.h"
#include "tosser/PackerUpgrades.h"
#include "tosser/PckList.h"

namespace fs = std::filesystem;

namespace {
class ListUpdate : public ::testing::Test {
protected:
  ListUpdate() {
    for (const fs::path& d : {inbound_, lists_, index_, filebase_}) fs::create_directories(d);
    TWinRegistry store;
    ApplyPackerUpgrades(packers_, store);
    TListInfo nodelist("NODELIST", "NODEDIFF", 2);
    nodelist.ArcList = "NODELIST.Z??";
    nodelist.ArcDiff = "NODEDIFF.Z??";
    lists_config_.NodeLists.push_back(nodelist);
  }

  TListUpdateResult Run(bool forced = false) {
    log_.clear();
    TListUpdate update({lists_config_, inbound_, lists_, index_, filebase_}, &packers_,
                       [this](const std::u16string& line) { log_ += Utf16ToUtf8(line) + "\n"; });
    return update.Run(forced);
  }

  static void Zip(const fs::path& archive, const std::string& name, const std::string& data) {
    packertest::WriteZip(archive, {{name, data}});
  }

  TTempDir dir_;
  fs::path inbound_ = dir_.Path() / "in", lists_ = dir_.Path() / "lists", index_ = dir_.Path() / "index",
           filebase_ = dir_.Path() / "files";
  TNLList lists_config_;
  TPckList packers_;
  std::string log_;
};

const std::vector<std::string> Nodes = {"Zone,2,Europe,Here,Zone_Sysop,-Unpublished-,300,CM",
                                        "Host,5020,Net_5020,Moscow,Host_Sysop,-Unpublished-,300,CM",
                                        ",1042,Point_Boss,Moscow,Boss_Sysop,-Unpublished-,300,CM"};

TEST_F(ListUpdate, AnInboundDiffArchiveIsUnpackedAppliedCompiledAndDeleted) {
  const TListWeek week = RealShapedWeek(300);
  WriteFileText(lists_ / "NODELIST.001", week.Old);
  Zip(inbound_ / "NODEDIFF.Z08", "NODEDIFF.008", week.Diff);
  const TListUpdateResult result = Run();
  EXPECT_TRUE(result.Unpacked);
  EXPECT_TRUE(result.Compiled);
  EXPECT_TRUE(result.Complete) << log_;
  EXPECT_FALSE(fs::exists(inbound_ / "NODEDIFF.Z08"));
  EXPECT_EQ(ReadFileText(lists_ / "NODELIST.008"), week.New);
  EXPECT_NE(log_.find("Decompressed " + (inbound_ / "NODEDIFF.Z08").string()), std::string::npos) << log_;
  TNodelistLookup reader;
  reader.SetIndexDirectory(index_);
  EXPECT_GT(reader.Count(), 0);

  // Nothing new: nothing is done and nothing compiled.
  const TListUpdateResult again = Run();
  EXPECT_FALSE(again.Unpacked || again.Compiled);
}

TEST_F(ListUpdate, ArchivesOutsideTheInboundStayAndAreUnpackedOncePerVersion) {
  lists_config_.NodeLists[0].ListArea = "NODELIST";
  fs::create_directories(filebase_ / "NODELIST");
  Zip(filebase_ / "NODELIST" / "NODELIST.Z61", "NODELIST.061", MakeList(61, Nodes));
  Zip(lists_ / "NODELIST.Z54", "NODELIST.054", MakeList(54, Nodes));
  EXPECT_TRUE(Run().Unpacked);
  EXPECT_TRUE(fs::exists(filebase_ / "NODELIST" / "NODELIST.Z61"));
  EXPECT_TRUE(fs::exists(lists_ / "NODELIST.Z54"));
  EXPECT_TRUE(fs::exists(lists_ / "NODELIST.061"));
  EXPECT_TRUE(fs::exists(lists_ / "NODELIST.OLD"));  // the older list retired

  EXPECT_FALSE(Run().Unpacked) << log_;
  // A new version under the same name is unpacked again.
  Zip(filebase_ / "NODELIST" / "NODELIST.Z61", "NODELIST.061", MakeList(61, {Nodes[0]}));
  fs::last_write_time(filebase_ / "NODELIST" / "NODELIST.Z61",
                      fs::last_write_time(filebase_ / "NODELIST" / "NODELIST.Z61") + std::chrono::seconds(5));
  EXPECT_TRUE(Run().Unpacked);
}

TEST_F(ListUpdate, PatternsTakeNeitherMailNorOtherNames) {
  lists_config_.NodeLists[0].ArcList = "NODELIST.*";
  const std::string zip = dir_.Path() / "x.zip";
  Zip(zip, "NODELIST.061", MakeList(61, Nodes));
  for (const char* name : {"NODELIST.MO1", "nodelist.pkt", "NODELIST.TIC"}) fs::copy_file(zip, inbound_ / name);
  Run();
  for (const char* name : {"NODELIST.MO1", "nodelist.pkt", "NODELIST.TIC"}) EXPECT_TRUE(fs::exists(inbound_ / name));
  EXPECT_FALSE(fs::exists(lists_ / "NODELIST.061"));

  for (const char* pattern : {"*.Z??", "NODE*", "../NODELIST.Z??"}) {
    lists_config_.NodeLists[0].ArcList = pattern;
    fs::copy_file(zip, inbound_ / "NODELIST.Z61", fs::copy_options::overwrite_existing);
    Run();
    EXPECT_NE(log_.find("wird übergangen"), std::string::npos) << pattern << log_;
    EXPECT_TRUE(fs::exists(inbound_ / "NODELIST.Z61")) << pattern;
  }
}

// A link named like a list archive is never followed, wherever it lies:
// it could lead to any file of the user's.
TEST_F(ListUpdate, ALinkNamedLikeAnArchiveIsNotTaken) {
  lists_config_.NodeLists[0].ListArea = "NODELIST";
  fs::create_directories(filebase_ / "NODELIST");
  const fs::path elsewhere = dir_.Path() / "elsewhere.zip";
  Zip(elsewhere, "NODELIST.061", MakeList(61, Nodes));
  const fs::path links[] = {inbound_ / "NODELIST.Z61", lists_ / "NODELIST.Z62",
                            filebase_ / "NODELIST" / "NODELIST.Z63"};
  for (const fs::path& link : links) fs::create_symlink(elsewhere, link);
  EXPECT_FALSE(Run().Unpacked) << log_;
  EXPECT_TRUE(fs::exists(elsewhere));
  EXPECT_TRUE(fs::is_symlink(inbound_ / "NODELIST.Z61"));
  for (const char* list : {"NODELIST.061", "NODELIST.062", "NODELIST.063"}) EXPECT_FALSE(fs::exists(lists_ / list));
}

TEST_F(ListUpdate, ADamagedArchiveIsTriedOnce) {
  std::string damaged = "PK\x03\x04 not really a zip";
  WriteFileText(inbound_ / "NODEDIFF.Z08", damaged);
  lists_config_.NodeLists[0].DiffArea = "NODEDIFF";
  fs::create_directories(filebase_ / "NODEDIFF");
  WriteFileText(filebase_ / "NODEDIFF" / "NODEDIFF.Z15", damaged);
  EXPECT_FALSE(Run().Complete);
  EXPECT_NE(log_.find("Error decompressing"), std::string::npos) << log_;
  EXPECT_TRUE(fs::exists(inbound_ / "Refused" / "NODEDIFF.Z08"));
  EXPECT_TRUE(fs::exists(filebase_ / "NODEDIFF" / "NODEDIFF.Z15"));
  Run();
  EXPECT_EQ(log_.find("Error decompressing"), std::string::npos) << log_;
}

TEST_F(ListUpdate, AnAbsentBuiltInListIsANoteAndAnAbsentConfiguredOneAFailure) {
  WriteFileText(lists_ / "NODELIST.001", MakeList(1, Nodes));
  TListInfo points("POINTS24", "PR24DIFF", 2);
  points.Default = true;
  lists_config_.PointLists.push_back(points);
  TListUpdateResult result = Run(true);
  EXPECT_TRUE(result.Compiled);
  EXPECT_TRUE(result.Complete) << log_;
  EXPECT_NE(log_.find("Hinweis"), std::string::npos) << log_;

  lists_config_.PointLists[0].Default = false;
  EXPECT_FALSE(Run(true).Complete);
}

TEST(ListDefinitions, OnlyUntouchedBuiltInDefinitionsCountAsDefaults) {
  TNLData nodes, points;
  LoadNodelistDefinitions(TWinRegistry(), nodes, points);
  points.Item(0)->Zone = 21;
  const TNLList lists = ListsToCompile(nodes, points, 2);
  EXPECT_TRUE(lists.NodeLists[0].Default);
  EXPECT_EQ(lists.NodeLists[0].ArcDiff, "NODEDIFF.Z??");
  EXPECT_FALSE(lists.PointLists[0].Default);
  EXPECT_EQ(lists.PointLists[0].Zone, 21);
}
}  // namespace

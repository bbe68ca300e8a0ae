#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "app/SettingsModel.h"

namespace fs = std::filesystem;

namespace {
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TProfile ProfileIn(const fs::path& dir) { return TProfile::Locate(dir, dir / "install"); }
}  // namespace

TEST(SettingsModel, FreshProfileGetsDefaultsAndReloadsIdentically) {
  TTempDir home;
  {
    TSettingsModel model(ProfileIn(home.Path()));
    model.LoadSettings();
    ASSERT_EQ(model.Uplinks().Count(), 1) << "a default uplink is created";
    EXPECT_EQ(model.Uplinks().Name(0), u"<Neue Verbindung>");
    EXPECT_EQ(model.Settings().Messagebase, home.Path().string() + "/Msgbase/");
    EXPECT_EQ(model.Packers().Count(), 5) << "the standard packers are created once";
    // Replies greet from the start: the default text group, which areas use.
    ASSERT_EQ(model.TextGroups().Count(), 1);
    EXPECT_EQ(model.TextGroups().GroupAt(0)->ReplyHeader.front(), u"Hallo %of!");
    model.SaveSettings();
  }
  const std::string first = ReadFile(home.Path() / "harbinet.reg");
  ASSERT_FALSE(first.empty());
  for (const char* marker : {"Packed Bodys", "Enhanced Headers", "Standard Packers", "Integrated UnRAR"})
    EXPECT_NE(first.find(std::string("\"") + marker + "\"=dword:00000001"), std::string::npos) << marker;
  {
    TSettingsModel model(ProfileIn(home.Path()));
    model.LoadSettings();
    EXPECT_EQ(model.Uplinks().Count(), 1);
    EXPECT_EQ(model.Packers().Count(), 5);
    model.SaveSettings();
  }
  EXPECT_EQ(ReadFile(home.Path() / "harbinet.reg"), first);
}

TEST(SettingsModel, TextGroupsTheUserDeletedStayDeleted) {
  TTempDir home;
  for (int run = 0; run < 2; ++run) {
    TSettingsModel model(ProfileIn(home.Path()));
    model.LoadSettings();
    EXPECT_EQ(model.TextGroups().Count(), 1 - run);
    model.TextGroups().DeleteTextGroup(0);
    model.SaveSettings();
  }
}

TEST(SettingsModel, DeletingAMailboxLeavesItsUplinksWithoutOne) {
  TTempDir home;
  TSettingsModel model(ProfileIn(home.Path()));
  model.LoadSettings();
  model.Mailboxes().Emplace(u"Hub");
  model.Mailboxes().Emplace(u"Other");
  model.Uplinks().Item(0)->Mailbox = 1;
  model.Mailboxes().Delete(1);
  EXPECT_EQ(model.Uplinks().Item(0)->Mailbox, -1);
}

TEST(SettingsModel, DuplicateRingLivesWithTheModelAndIsSavedWithTheSettings) {
  TTempDir home;
  {
    TSettingsModel model(ProfileIn(home.Path()));
    model.LoadSettings();
    EXPECT_EQ(model.Dupes().FileName(), fs::path(model.Settings().Messagebase) / "Harbinet.Dupes");
    model.Dupes().CheckAndAddKey({0x12345678u, 1});
    model.SaveSettings();
  }
  TSettingsModel model(ProfileIn(home.Path()));
  model.LoadSettings();
  EXPECT_TRUE(model.Dupes().IsKnown({0x12345678u, 1}));
}

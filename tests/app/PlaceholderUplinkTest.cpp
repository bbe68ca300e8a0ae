// The placeholder uplink of a profile without uplinks: recognised as long as
// it is untouched, and replaced by the user's first uplink with the areas
// that pointed at it following.
#include "app/PlaceholderUplink.h"

#include <gtest/gtest.h>

#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "app/SettingsModel.h"

namespace {
class PlaceholderUplink : public ::testing::Test {
protected:
  void SetUp() override { model.LoadSettings(); }
  TNetLink& Append(const char16_t* name) {
    auto link = std::make_unique<TNetLink>();
    link->Name = name;
    link->UplinkAddress = {2, 240, 2188, 0};
    link->SysopAddress = {2, 240, 2188, 12};
    TNetLink& added = *link;
    model.Uplinks().AddLink(std::move(link));
    return added;
  }

  TTempDir home;
  TSettingsModel model{TProfile::Locate(home.Path(), home.Path() / "install")};
};
}  // namespace

TEST_F(PlaceholderUplink, IsRecognisedOnlyWhileUntouched) {
  EXPECT_TRUE(HasOnlyPlaceholderUplink(model.Uplinks()));
  TNetLink& placeholder = *model.Uplinks().Item(0);
  placeholder.Name = u"renamed in another language";
  EXPECT_TRUE(HasOnlyPlaceholderUplink(model.Uplinks()));
  placeholder.Session = "secret";
  EXPECT_FALSE(HasOnlyPlaceholderUplink(model.Uplinks()));
  placeholder.Session.clear();
  placeholder.SysopAddress.Point = 7;
  EXPECT_FALSE(HasOnlyPlaceholderUplink(model.Uplinks()));
}

TEST_F(PlaceholderUplink, TheFirstUplinkTakesItsPlaceAndItsAreas) {
  TAreaList& areas = model.Areas();
  TArea* fed = areas.AddAreaSilently("FED.BY.PLACEHOLDER", "", AreaType::Echomail, 0);
  TArea* loose = areas.AddAreaSilently("NO.UPLINK", "", AreaType::Echomail, -1);
  TNetLink& added = Append(u"Fidonet");
  ReplacePlaceholderUplink(model.Uplinks(), areas, added);
  ASSERT_EQ(model.Uplinks().Count(), 1);
  EXPECT_EQ(model.Uplinks().Item(0), &added);
  EXPECT_EQ(fed->Settings().Uplink, 0);
  EXPECT_EQ(loose->Settings().Uplink, -1);
}

TEST_F(PlaceholderUplink, OtherListsStayAsTheyAre) {
  model.Uplinks().Item(0)->Session = "own";  // the user's own uplink now
  TNetLink& second = Append(u"Second");
  ReplacePlaceholderUplink(model.Uplinks(), model.Areas(), second);
  EXPECT_EQ(model.Uplinks().Count(), 2);

  // A placeholder beside two uplinks is not the first uplink's to replace.
  model.Uplinks().Insert(0, u"<Neue Verbindung>", TLinkList::NewDefaultLink());
  TNetLink& third = Append(u"Third");
  ReplacePlaceholderUplink(model.Uplinks(), model.Areas(), third);
  EXPECT_EQ(model.Uplinks().Count(), 4);
}

// A fresh profile has only the placeholder: every command that would write
// mail for its example address refuses in one line that says how to set up
// the uplink, and nothing is queued.
TEST(PlaceholderUplinkProcess, CommandsThatWriteMailRefuseUntilAnUplinkIsSetUp) {
  TTempDir home;
  CreateEmptyProfile(home.Path());
  const std::vector<std::string> commands[] = {
      {"areafix", "%LIST"},
      {"post", "--area", "NETMAIL", "--to", "Sysop", "--to-addr", "2:3/4", "--subject", "Hallo"},
      {"scan"},
  };
  for (const std::vector<std::string>& command : commands) {
    TProcessResult run = Harbinet(home.Path(), command);
    EXPECT_EQ(run.Status, 1) << command[0] << run.Out << run.Err;
    EXPECT_EQ(run.Err, "harbinet: Es ist noch kein Uplink eingerichtet; richten Sie ihn mit \"harbinet setup\" "
                       "oder unter Optionen > Uplinks ein\n")
        << command[0];
    EXPECT_TRUE(run.Out.empty()) << run.Out;
  }
  const std::filesystem::path outbound = home.Path() / "Outbound";
  EXPECT_TRUE(!std::filesystem::exists(outbound) || std::filesystem::is_empty(outbound));
}

// "harbinet toss" in a real process on a fresh profile: the report is
// printed, the mail is stored, a new area from the uplink stays listed, and
// a second run finds the messages to be duplicates; in-process, the toss
// shares the settings model's duplicate ring.
#include <gtest/gtest.h>

#include <sstream>

#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "app/SettingsModel.h"
#include "app/TossCommand.h"
#include "app/TossSetup.h"
#include "tosser/PacketFixture.h"

namespace fs = std::filesystem;

namespace {

TPackedMsg EchoFromUplink(const std::string& tag) {
  TPackedMsg m;
  m.To = "Jon Doe";
  m.Text = "AREA:" + tag + "\r\x01MSGID: 2:3/4 12345678\rHello\r--- \r * Origin: Up (2:3/4)\r";
  return m;
}
}  // namespace

TEST(TossCommand, ImportsAFreshProfilesInboundAndPrintsTheReport) {
  TTempDir home;
  // A fresh profile's uplink is 2:3/4.
  TPacketHeader header = SamplePacketHeader();
  header.OrigNet = 3;
  header.OrigNode = 4;
  fs::create_directories(home.Path() / "Inbound");
  WriteBytes(home.Path() / "Inbound" / "00000001.PKT", PacketBytes(header, {EchoFromUplink("NEW.ECHO")}));

  TProcessResult toss = Harbinet(home.Path(), {"toss"});
  ASSERT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  EXPECT_NE(toss.Out.find("  Beginne Import\n"), std::string::npos) << toss.Out;
  EXPECT_NE(toss.Out.find("  Die Area NEW.ECHO hat 1 Nachricht empfangen\n"), std::string::npos) << toss.Out;
  EXPECT_NE(toss.Out.find("  1 Nachricht aus 1 Paket einsortiert.\n"), std::string::npos) << toss.Out;
  EXPECT_NE(toss.Out.find("  Import beendet\n"), std::string::npos) << toss.Out;
  EXPECT_TRUE(fs::exists(home.Path() / "Inbound" / "Backup" / "00000001.PKT"));
  EXPECT_TRUE(fs::exists(home.Path() / "Msgbase" / "Harbinet.Dupes"));

  TProcessResult list = Harbinet(home.Path(), {"area", "list"});
  ASSERT_EQ(list.Status, 0) << list.Err;
  EXPECT_NE(list.Out.find("NEW.ECHO"), std::string::npos) << list.Out;
  EXPECT_NE(list.Out.find("REPORT"), std::string::npos) << list.Out;

  fs::copy_file(home.Path() / "Inbound" / "Backup" / "00000001.PKT", home.Path() / "Inbound" / "again.pkt");
  TProcessResult again = Harbinet(home.Path(), {"toss"});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_NE(again.Out.find("  Die Area DUPES hat 1 Nachricht empfangen\n"), std::string::npos) << again.Out;
}

TEST(TossCommand, UsesTheDuplicateRingOfTheSettingsModel) {
  TTempDir home;
  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();
  TPacketHeader header = SamplePacketHeader();
  header.OrigNet = 3;
  header.OrigNode = 4;
  fs::create_directories(model.Settings().Inbound);
  WriteBytes(fs::path(model.Settings().Inbound) / "00000001.PKT", PacketBytes(header, {EchoFromUplink("NEW.ECHO")}));
  std::ostringstream out, err;
  ASSERT_EQ(RunTossCommand(model, out, err), 0) << out.str() << err.str();
  EXPECT_EQ(model.Dupes().Count(), 1u);
}

TEST(TossCommand, FailsAndNamesEveryFileThatAnErrorLeftInTheInbound) {
  TTempDir home;
  const fs::path inbound = home.Path() / "Inbound";
  fs::create_directories(inbound);
  TPacketHeader header = SamplePacketHeader();
  header.OrigNet = 3;
  header.OrigNode = 4;
  WriteBytes(inbound / "good.pkt", PacketBytes(header, {EchoFromUplink("NEW.ECHO")}));
  WriteBytes(inbound / "short.pkt", "too short for a header");
  WriteBytes(inbound / "0000beef.mo0", "no packer knows these bytes");

  TProcessResult toss = Harbinet(home.Path(), {"toss"});
  EXPECT_EQ(toss.Status, 1) << toss.Out << toss.Err;
  EXPECT_NE(toss.Err.find("harbinet: im Inbound belassen: short.pkt\n"), std::string::npos) << toss.Err;
  EXPECT_NE(toss.Err.find("harbinet: im Inbound belassen: 0000beef.mo0\n"), std::string::npos) << toss.Err;
  EXPECT_EQ(toss.Err.find("good.pkt"), std::string::npos) << toss.Err;
  EXPECT_TRUE(fs::exists(inbound / "Backup" / "good.pkt"));
}

// A new area is made for a packet from the uplink's net and node, in its
// zone when the packet names one; the point is not compared.
TEST(TossCommand, TheSettingsGiveTheUnpackLimitAndFindTheUplinkByZoneNetAndNode) {
  TTempDir home;
  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();  // the fresh profile's uplink is 2:3/4
  EXPECT_EQ(TossConfigFrom(model).UnpackLimits.MaxTotalBytes, uint64_t{1} << 30);
  model.Settings().MaxUnpackMB = 5;
  EXPECT_EQ(TossConfigFrom(model).UnpackLimits.MaxTotalBytes, uint64_t{5} << 20);
  const TTossContext context = TossContextFrom(model);
  struct TCase {
    TFidoAddr Origin;
    int Uplink;
  };
  for (TCase c : {TCase{{2, 3, 4, 0}, 0}, TCase{{0, 3, 4, 0}, 0}, TCase{{2, 3, 4, 7}, 0}, TCase{{1, 3, 4, 0}, -1},
                  TCase{{2, 3, 5, 0}, -1}, TCase{{2, 4, 4, 0}, -1}})
    EXPECT_EQ(context.FindUplink(c.Origin), c.Uplink) << AddrToStr(c.Origin);
}

TEST(TossCommand, TheNodelistUpdateFollowsTheImportUnlessItRunsOnCommandOnly) {
  TTempDir home;
  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();
  EXPECT_NE(TossContextFrom(model).AfterToss, nullptr);
  model.Settings().Diff = static_cast<int32_t>(TListUpdateMode::OnCommand);
  EXPECT_EQ(TossContextFrom(model).AfterToss, nullptr);
  // The command's update reads the same lists and posts as the settings say.
  model.Settings().ReportProcess = false;
  const TListUpdateStepConfig command = ListUpdateStepConfigFrom(model);
  EXPECT_FALSE(command.PostReport);
  EXPECT_EQ(command.Packers, &model.Packers());
  EXPECT_EQ(command.Update.Lists.NodeLists.size(), static_cast<size_t>(model.Nodelists().Count()));
}

// "harbinet scan" in real processes: mail written with "harbinet post"
// leaves in a packet listed for the uplink and is then marked sent; mail no
// active uplink can route stays, is named, and makes the scan fail; every
// run's packet has a name no earlier run gave.
#include <gtest/gtest.h>

#include <set>

#include "FileText.h"
#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "core/TextHelpers.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaGuards.h"
#include "outbound/FlowFile.h"
#include "outbound/PacketName.h"
#include "tosser/PktReader.h"

namespace fs = std::filesystem;

namespace {
void Post(const fs::path& home, std::vector<std::string> args) {
  args.insert(args.begin(), {"post", "--allow-empty"});
  TProcessResult post = Harbinet(home, args);
  ASSERT_EQ(post.Status, 0) << post.Out << post.Err;
}
}  // namespace

TEST(ScanCommand, PostedMailLeavesInAPacketForTheUplinkOnce) {
  TTempDir home;
  CreatePointProfile(home.Path());
  Post(home.Path(), {"--area", "RU.FIDO", "--to", "All", "--subject", "Hallo Echo", "--charset", "UTF-8"});
  Post(home.Path(), {"--area", "NETMAIL", "--to", "Uplink Sysop", "--to-addr", "2:240/5853", "--subject", "Netz"});

  TProcessResult scan = Harbinet(home.Path(), {"scan"});
  ASSERT_EQ(scan.Status, 0) << scan.Out << scan.Err;
  EXPECT_TRUE(Has(scan.Out, "  Beginne Export\n")) << scan.Out;
  EXPECT_TRUE(Has(scan.Out, "  1 Echomail aus der Area RU.FIDO exportiert\n")) << scan.Out;
  EXPECT_TRUE(Has(scan.Out, "  1 Netmail aus der Area NETMAIL mit der Verbindung ")) << scan.Out;
  EXPECT_TRUE(Has(scan.Out, "  Insgesamt exportiert: 2 Nachrichten\n")) << scan.Out;
  EXPECT_TRUE(Has(scan.Out, "  Export beendet\n")) << scan.Out;

  // 2:240/5853 in the default zone's outbound: net 0x00f0, node 0x16dd.
  const fs::path flow = home.Path() / "Outbound" / "00f016dd.flo";
  std::vector<std::string> lines = ReadFlowLines(flow);
  ASSERT_EQ(lines.size(), 2u) << scan.Out;
  std::vector<std::string> subjects;
  for (const std::string& line : lines) {
    ASSERT_EQ(line[0], '^');
    TMailPacket packet(fs::path(line.substr(1)));
    ASSERT_EQ(packet.Status(), 0) << line;
    EXPECT_EQ(packet.GetPacketHeader().OrigPoint, 1);  // from the point 2:240/5853.1
    while (packet.NextMessage()) subjects.push_back(packet.GetMessageHeader().Subject.Str());
  }
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects, (std::vector<std::string>{"Hallo Echo", "Netz"}));

  TProcessResult read = Harbinet(home.Path(), {"area", "read", "NETMAIL", "1"});
  EXPECT_TRUE(Has(read.Out, "Status:       eigene, gesendet\n")) << read.Out;

  TProcessResult again = Harbinet(home.Path(), {"scan"});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_TRUE(Has(again.Out, "  Insgesamt exportiert: 0 Nachrichten\n")) << again.Out;
  EXPECT_EQ(ReadFlowLines(flow).size(), 2u);
}

TEST(ScanCommand, MailThatNoUplinkRoutesFailsTheScanByName) {
  TTempDir home;
  CreatePointProfile(home.Path());
  {
    TWinRegistry store;
    store.Load(home.Path() / "harbinet.reg");
    TAreaList areas;
    areas.Load(store, home.Path() / "Msgbase/", 1, 2);
    TArea* local = areas.AddAreaSilently("LOCAL.TALK", "LOCAL.TALK", AreaType::Echomail, -1);
    areas.Save(store);
    store.Save(home.Path() / "harbinet.reg");
    THBMail b;
    b.TargetArea = TTargetArea{"LOCAL.TALK", true};
    b.OrigAddr = {2, 240, 5853, 1};
    b.FromName = u"Anna Point";
    b.ToName = u"All";
    b.Subject = u"Niemand leitet";
    b.Lines = {u"Text"};
    b.Status = MailStatus::Unsent | MailStatus::Own;
    TAreaLockGuard lock(*local, true);
    local->AddMessage(b.Build());
    ASSERT_TRUE(local->Flush(false));
  }
  Post(home.Path(), {"--area", "RU.FIDO", "--to", "All", "--subject", "Geht raus", "--charset", "UTF-8"});

  TProcessResult scan = Harbinet(home.Path(), {"scan"});
  EXPECT_EQ(scan.Status, 1) << scan.Out << scan.Err;
  EXPECT_TRUE(Has(scan.Out, "Keine aktive Verbindung für die Mail in LOCAL.TALK an All")) << scan.Out;
  EXPECT_TRUE(Has(scan.Out, "\"Niemand leitet\"")) << scan.Out;
  EXPECT_TRUE(Has(scan.Out, "  1 Echomail aus der Area RU.FIDO exportiert\n")) << scan.Out;
  EXPECT_EQ(scan.Err, "harbinet: Es blieb Mail ungesendet; die Gründe stehen im Bericht oben.\n");
}

// Runs of post and scan one after the other, each packet sent (gone from
// the outbound) before the next run, with the clock behind the serial the
// runs before kept: every packet has a name of its own, so an uplink that
// received the earlier ones never gets a second file of the same name.
TEST(ScanCommand, EveryRunNamesItsPacketAnewThoughTheClockIsBehind) {
  TTempDir home;
  TProcessResult setup = Harbinet(home.Path(), {"setup", "--address", "2:5020/1042.7", "--name", "Anna Point",
                                                "--uplink", "2:5020/1042", "--host", "127.0.0.1:24554"});
  ASSERT_EQ(setup.Status, 0) << setup.Out << setup.Err;
  const fs::path outbound = home.Path() / "Outbound";
  fs::create_directories(outbound);
  // Far past what the clock gives (tenths of seconds within the year).
  constexpr unsigned long Kept = 0x7FFFFFF0;
  WriteFileText(outbound / PacketSerialFileName, std::to_string(Kept) + "\n");
  std::set<std::string> names;
  for (int run = 0; run < 3; ++run) {
    Post(home.Path(), {"--area", "NETMAIL", "--to", "Uplink", "--to-addr", "2:5020/1042", "--subject", "Netz"});
    TProcessResult scan = Harbinet(home.Path(), {"scan"});
    ASSERT_EQ(scan.Status, 0) << scan.Out << scan.Err;
    // 2:5020/1042: net 0x139c, node 0x0412.
    const fs::path flow = outbound / "139c0412.flo";
    const std::vector<std::string> lines = ReadFlowLines(flow);
    ASSERT_EQ(lines.size(), 1u) << scan.Out;
    const fs::path packet = lines[0].substr(1);
    const std::string name = packet.stem().string();
    EXPECT_GE(std::stoul(name, nullptr, 16), Kept) << name;
    EXPECT_TRUE(names.insert(name).second) << name;
    fs::remove(packet);
    fs::remove(flow);
  }
}

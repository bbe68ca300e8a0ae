// An import while the power goes, after every single change it makes to the
// disk: after the restart the next import completes, and every message of
// the inbound is stored exactly once, in a listed area, none lost.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "PowerCutDisk.h"
#include "tosser/PackerArchives.h"
#include "tosser/TossFixture.h"

namespace {

using namespace tosstest;
namespace fs = std::filesystem;

using TStored = std::map<std::string, std::multiset<std::string>>;

// Two echo areas, a new area from the uplink, netmail and a duplicate, in
// a bundle and two packets; the subjects each area must end up with.
TStored Fill(TTossProfile& p) {
  TStored expected;
  p.Config.ReportImport = false;
  p.AddEcho("AREA0");
  p.AddEcho("AREA1");
  p.FindUplink = [](const TFidoAddr& origin) { return origin == TFidoAddr{2, 5020, 1042, 0} ? 0 : -1; };
  int serial = 0;
  for (int k = 0; k < 3; ++k) {
    std::vector<TPackedMsg> msgs;
    for (int i = 0; i < 4; ++i) {
      ++serial;
      std::string area = i == 3 ? "NEW.ECHO" : "AREA" + std::to_string(serial % 2);
      TPackedMsg m = i == 2 ? Netmail("Test Point", serial) : Echo(area, serial);
      if (i == 2) area = "NETMAIL";
      msgs.push_back(m);
      expected[area].insert(m.Subject);
    }
    msgs.push_back(msgs.front());
    expected["DUPES"].insert(msgs.front().Subject);
    const std::string bytes = PacketBytes(SamplePacketHeader(), msgs);
    if (k == 0)
      packertest::WriteZip(p.Inbound / "0000beef.tu0", {{"0000beef.pkt", bytes}});
    else
      WriteBytes(p.Inbound / ("0000000" + std::to_string(k) + ".pkt"), bytes);
  }
  p.SaveConfiguration();
  return expected;
}

TStored Stored(TTossProfile& p) {
  TStored stored;
  for (int i = 0; i < p.Areas.Count(); ++i)
    for (const auto& mail : p.Messages(p.Areas.Item(i)->Name()))
      stored[p.Areas.Item(i)->Name()].insert(mail->Header.Subject.Str());
  for (auto it = stored.begin(); it != stored.end();) it = it->second.empty() ? stored.erase(it) : std::next(it);
  return stored;
}

// Imports with the power going after `cut` changes (-1: never), restarts
// on what the disk kept, imports again and checks; the changes made.
long TossCutAfter(long cut) {
  TTossProfile p;
  const TStored expected = Fill(p);
  TPowerCutDisk disk(p.Dir.Path());
  disk.CutAfter(cut);
  {
    TDiskOverride use(disk);
    p.Toss();
    // Whatever the objects write on their way out is lost with the power.
    p.Areas.Clear();
    p.Dupes.reset();
  }
  disk.Restore();
  const std::string when = "cut after " + std::to_string(cut);
  p.Restart();
  EXPECT_EQ(p.Areas.UnlistedAreaFiles(), std::vector<std::string>{}) << when;
  EXPECT_TRUE(p.Toss()->Succeeded()) << when;
  EXPECT_EQ(p.FilesIn(p.Inbound), (std::vector<std::string>{"Backup"})) << when;
  p.Restart();
  EXPECT_EQ(Stored(p), expected) << when;
  return disk.Operations();
}
}  // namespace

TEST(TossPowerCut, TheNextImportStoresEveryMessageOnceWhereverThePowerWent) {
  RunAtEveryCut(TossCutAfter, 120);
}

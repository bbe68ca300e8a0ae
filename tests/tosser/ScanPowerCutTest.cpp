// An export while the power goes, after every single change it makes to
// the disk: after the restart the next export lists every message in
// exactly one packet and leaves none unsent.
#include <gtest/gtest.h>

#include <map>

#include "PowerCutDisk.h"
#include "tosser/ExportFixture.h"

namespace {

using namespace exporttest;

// A message base with an echo area and netmail, both sent through the hub,
// holding unsent mail; the outbound beside it.
struct TScanProfile {
  TScanProfile() {
    Base = Dir.Path() / "Msgbase/";
    fs::create_directories(Base);
    Config.Outbound = Dir.Path() / "outbound";
    Config.ReportExport = false;
    Config.BusyWait = std::chrono::milliseconds(0);
    Config.Uplinks = {{u"Loop Hub", Hub, Point, "secret", true}};
    Open();
    for (int i = 0; i < 9; ++i) Write(i % 3 == 2 ? "NETMAIL" : "ECHO", "Mail " + std::to_string(i));
  }

  // The areas and the duplicate ring as a start of the program finds them.
  void Open() {
    Areas = std::make_unique<TAreaList>();
    Areas->SetDirectory(Base);
    Areas->AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, 0);
    Areas->AddAreaSilently("ECHO", "ECHO", AreaType::Echomail, 0);
    Dupes = std::make_unique<TDupeChecker>(Base / "Harbinet.Dupes");
  }
  void Close() {
    Areas.reset();
    Dupes.reset();
  }

  void Write(const std::string& area, const std::string& subject) {
    TArea& target = *Areas->FindByName(area);
    const bool echomail = target.Type() == AreaType::Echomail;
    THBMail b;
    b.TargetArea = TTargetArea{area, echomail};
    b.OrigAddr = Point;
    b.DestAddr = Hub;
    b.FromName = u"Test Point";
    b.ToName = echomail ? u"All" : u"Hub Sysop";
    b.Subject = Utf8ToUtf16(subject);
    b.Lines = {u"Hello"};
    b.Status = MailStatus::Unsent | MailStatus::Own;
    b.WithOrigin = b.WithTear = b.WithSeenBy = echomail;
    TAreaLockGuard lock(target, true);
    target.AddMessage(b.Build());
    ASSERT_TRUE(target.Flush(false));
  }

  void Export() {
    TRecordingExportView view;
    TExportContext context;
    context.Areas = Areas.get();
    context.Dupes = Dupes.get();
    TExportRun(Config, context, view).Run({});
  }

  // The busy flags a run left: their holder is gone after a power cut (this
  // process, which still runs, only plays it).
  void RemoveBusyFlags() {
    std::vector<fs::path> flags;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(Config.Outbound, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".bsy") flags.push_back(it->path());
    for (const fs::path& flag : flags) fs::remove(flag);
  }

  // Subject → how often the packets listed in the outbound's flow files
  // hold it.
  std::map<std::string, int> Listed() const {
    std::map<std::string, int> listed;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(Config.Outbound, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string ext = it->path().extension().string();
      if (ext.size() != 4 || ext.substr(2) != "lo") continue;
      for (const std::string& line : ReadFlowLines(it->path())) {
        const TFlowLine flow = ParseFlowLine(line);
        if (flow.Disposition != TDisposition::Delete) continue;
        TMailPacket packet(FlowLinePath(it->path(), flow.Path));
        while (packet.NextMessage()) ++listed[packet.GetMessageHeader().Subject.Str()];
      }
    }
    return listed;
  }
  // The subjects still marked unsent.
  std::set<std::string> Unsent() {
    std::set<std::string> unsent;
    for (const char* name : {"NETMAIL", "ECHO"}) {
      TArea& area = *Areas->FindByName(name);
      TOpenArea open(area);
      for (int i = 0; i < area.Count(); ++i)
        if (area.GetEntry(i).Has(MailStatus::Unsent)) unsent.insert(area.GetEntry(i).Subject.Str());
    }
    return unsent;
  }

  TTempDir Dir;
  fs::path Base;
  TExportConfig Config;
  std::unique_ptr<TAreaList> Areas;
  std::unique_ptr<TDupeChecker> Dupes;
};

long ScanCutAfter(long cut) {
  TScanProfile p;
  TPowerCutDisk disk(p.Dir.Path());
  disk.CutAfter(cut);
  {
    TDiskOverride use(disk);
    p.Export();
    // Whatever the objects write on their way out is lost with the power.
    p.Close();
  }
  disk.Restore();
  p.RemoveBusyFlags();
  const std::string when = "cut after " + std::to_string(cut);
  p.Open();
  // A packet may be listed while its messages are still unsent: the
  // export's journal names them, and the next export marks them sent
  // instead of packing them again.
  p.Export();
  const std::map<std::string, int> listed = p.Listed();
  EXPECT_EQ(listed.size(), 9u) << when;
  for (const auto& [subject, count] : listed) EXPECT_EQ(count, 1) << when << ": " << subject;
  EXPECT_EQ(p.Unsent(), std::set<std::string>{}) << when;
  return disk.Operations();
}
}  // namespace

TEST(ScanPowerCut, NoMessageIsSentTwiceOrLostWhereverThePowerWent) {
  RunAtEveryCut(ScanCutAfter, 120);
}

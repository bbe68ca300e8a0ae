/*
 * Fixture for export tests, built in a temporary directory: a message base with NETMAIL and REPORT
 * areas, a dupe checker kept in that base, and an export configuration for zone 2 with two active
 * uplinks and an outbound directory. Tests add echo areas with Echo, store unsent messages of
 * their own with Write, and then call Export. Export builds a new TExportRun from the current
 * configuration and hooks, with a fresh recording view, and runs it before returning it. Entries,
 * ListedPackets and Read then examine the message base, the flow files and the packets that the
 * run left behind.
 */
#pragma once
// A message base with NETMAIL and REPORT, two uplinks, an outbound and a
// view that records what an export reports, for export tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileText.h"
#include "TempDir.h"
#include "core/TextHelpers.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "outbound/FlowFile.h"
#include "tosser/DupeChecker.h"
#include "tosser/ExportRun.h"
#include "tosser/PktReader.h"

namespace exporttest {

namespace fs = std::filesystem;

// Report lines are stored as UTF-8 for easy searching. Changes meant for the owner's thread run at
// once on the calling thread and are counted in OwnerCalls.
class TRecordingExportView : public TExportView {
public:
  void AddReportLine(const std::u16string& line) override { Lines.push_back(Utf16ToUtf8(line)); }
  bool Mentions(const std::string& text) const {
    for (const std::string& line : Lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  void RunOnOwnerThread(const std::function<void()>& change) override {
    ++OwnerCalls;
    change();
  }
  std::vector<std::string> Lines;
  int OwnerCalls = 0;  // changes run through the owner's thread
};

// Hub and Point are the boss and own address of uplink 0 in the fixture's configuration; OtherHub
// and OtherPoint are those of uplink 1.
const TFidoAddr Hub{2, 5020, 1042, 0};
const TFidoAddr Point{2, 5020, 1042, 7};
const TFidoAddr OtherHub{2, 123, 456, 0};
const TFidoAddr OtherPoint{2, 123, 456, 5};

class TExportFixture : public ::testing::Test {
protected:
  TExportFixture() {
    base_ = dir_.Path() / "base";
    fs::create_directories(base_);
    areas_.SetDirectory(base_);
    areas_.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
    areas_.AddAreaSilently("REPORT", "REPORT", AreaType::Report, -1);
    dupes_ = std::make_unique<TDupeChecker>(base_ / "Harbinet.Dupes");
    config_.Outbound = dir_.Path() / "outbound";
    config_.Zone = 2;
    config_.ReportExport = false;
    config_.BusyWait = std::chrono::milliseconds(0);
    // The uplink fields are name, boss, own address, packet password and active.
    config_.Uplinks = {{u"Loop Hub", Hub, Point, "secret", true}, {u"Other", OtherHub, OtherPoint, "pw2", true}};
  }

  // Stores a new unsent message written by the user.
  void Write(const std::string& area, const TFidoAddr& from, const TFidoAddr& to, const std::string& subject,
             uint16_t extra = 0) {
    // The message is flagged Unsent and Own, plus any extra status bits. Only echomail gets the
    // addressee "All" and origin, tear and SEEN-BY lines. It is added and flushed while the area
    // is locked for writing. A failed ASSERT leaves only this helper, not the calling test.
    TArea* target = areas_.FindByName(area);
    ASSERT_NE(target, nullptr);
    THBMail b;
    b.TargetArea = TTargetArea{area, target->Type() == AreaType::Echomail};
    b.OrigAddr = from;
    b.DestAddr = to;
    b.FromName = u"Test Point";
    b.ToName = target->Type() == AreaType::Echomail ? u"All" : u"Hub Sysop";
    b.Subject = Utf8ToUtf16(subject);
    b.Lines = {u"Hello " + Utf8ToUtf16(subject)};
    b.Status = MailStatus::Unsent | MailStatus::Own | extra;
    b.WithOrigin = b.WithTear = b.WithSeenBy = target->Type() == AreaType::Echomail;
    TAreaLockGuard lock(*target, true);
    target->AddMessage(b.Build());
    ASSERT_TRUE(target->Flush(false));
  }

  TArea& Echo(const std::string& name, int uplink) {
    return *areas_.AddAreaSilently(name, name, AreaType::Echomail, uplink);
  }

  // The view is reset first, so Lines and OwnerCalls hold what this run alone reported. The
  // processPacket_, filters_ and saveConfiguration_ hooks are passed as they stand, empty or null
  // unless the test has set them.
  std::unique_ptr<TExportRun> Export(std::stop_token stop = {}) {
    view_ = TRecordingExportView();
    TExportContext context;
    context.Areas = &areas_;
    context.Dupes = dupes_.get();
    context.ProcessPacket = processPacket_;
    context.Filters = filters_;
    context.SaveConfiguration = saveConfiguration_;
    auto run = std::make_unique<TExportRun>(config_, context, view_);
    run->Run(stop);
    return run;
  }

  std::vector<TMailHeader> Entries(const std::string& area) {
    std::vector<TMailHeader> out;
    TArea& a = *areas_.FindByName(area);
    TOpenArea open(a);
    // Headers are copied out while TOpenArea keeps the area open.
    for (int i = 0; i < a.Count(); ++i) out.push_back(a.GetEntry(i));
    return out;
  }

  fs::path Flow(const std::string& name, const std::string& zoneDir = "outbound") const {
    return dir_.Path() / zoneDir / name;
  }
  // The packets a flow file lists, in order.
  std::vector<fs::path> ListedPackets(const fs::path& flow) const {
    std::vector<fs::path> packets;
    for (const std::string& line : ReadFlowLines(flow)) {
      TFlowLine l = ParseFlowLine(line);
      if (l.Disposition == TDisposition::Delete) packets.push_back(l.Path);
    }
    return packets;
  }
  // The messages of a packet as the packet reader sees them.
  std::vector<TMailHeader> Read(const fs::path& packet, TPacketHeader* header = nullptr) {
    // A packet that fails to open still gives no entries, but the nonzero status makes the test
    // fail.
    TMailPacket p(packet);
    EXPECT_EQ(p.Status(), 0) << packet;
    if (header) *header = p.GetPacketHeader();
    std::vector<TMailHeader> out;
    while (p.NextMessage()) out.push_back(p.GetMessageHeader());
    return out;
  }

  TTempDir dir_;
  fs::path base_;
  TAreaList areas_;
  std::unique_ptr<TDupeChecker> dupes_;
  TExportConfig config_;
  TRecordingExportView view_;
  std::function<void(const fs::path&, std::stop_token)> processPacket_;
  TFilterStep* filters_ = nullptr;
  std::function<void()> saveConfiguration_;
};

}  // namespace exporttest

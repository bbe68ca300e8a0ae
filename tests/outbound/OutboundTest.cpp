// The outbound layout: names of node files and zone directories, flow file
// lines, appending and removing lines without losing any, send lists, and
// the busy flag other mailers on the same outbound respect.
#include <gtest/gtest.h>

#include <unistd.h>

#include "FileText.h"
#include "TempDir.h"
#include "outbound/BusyFlag.h"
#include "outbound/FlowFile.h"
#include "outbound/Outbound.h"
#include "tosser/PacketFixture.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) { return ReadFileText(file); }

TEST(OutboundNames, KindFlavourAndNodeOfNames) {
  struct Case {
    const char* name;
    TOutboundKind kind;
    uint8_t flavour;
  } cases[] = {
      {"007B0001.hut", TOutboundKind::Packet, OutboundFlavour::Hold},
      {"007b0001.OUT", TOutboundKind::Packet, OutboundFlavour::Normal},
      {"007b0001.cut", TOutboundKind::Packet, OutboundFlavour::Crash},
      {"007b0001.xut", TOutboundKind::Unrecognised, 0},
      {"007b0001.flo", TOutboundKind::Flow, OutboundFlavour::Normal},
      {"007B0001.ILO", TOutboundKind::Flow, OutboundFlavour::Immediate},
      {"007b0001.dlo", TOutboundKind::Flow, OutboundFlavour::Direct},
      {"007b0001.req", TOutboundKind::Request, 0},
      {"007b0001.bsy", TOutboundKind::Unrecognised, 0},
      {"007b0001.flo.old", TOutboundKind::Unrecognised, 0},
      {"007b0001x.flo", TOutboundKind::Unrecognised, 0},
      {"readme.txt", TOutboundKind::Unrecognised, 0},
      {"0g7b0001.flo", TOutboundKind::Unrecognised, 0},
  };
  for (const Case& c : cases) {
    TOutboundName n = ParseOutboundName(c.name);
    EXPECT_EQ(n.Kind, c.kind) << c.name;
    EXPECT_EQ(n.Flavour, c.flavour) << c.name;
    if (n.Kind != TOutboundKind::Unrecognised) {
      EXPECT_EQ(n.Net, 0x7B) << c.name;
      EXPECT_EQ(n.Node, 1) << c.name;
    }
  }
  EXPECT_EQ(NodeFileStem(0x139C, 0x0412), "139c0412");
}

TEST(OutboundNames, FlowLinesAndReferencedKinds) {
  struct Case {
    const char* line;
    TDisposition disposition;
    const char* path;
    TReferencedKind kind;
  } cases[] = {
      {"^/mail/outbound/0000abcd.pkt", TDisposition::Delete, "/mail/outbound/0000abcd.pkt", TReferencedKind::Packet},
      {"#/files/news.txt", TDisposition::Truncate, "/files/news.txt", TReferencedKind::Other},
      {"/x/bundle.mo3", TDisposition::Keep, "/x/bundle.mo3", TReferencedKind::Bundle},
      {"/x/BUNDLE.SUA", TDisposition::Keep, "/x/BUNDLE.SUA", TReferencedKind::Bundle},
      {"/x/new.tic", TDisposition::Keep, "/x/new.tic", TReferencedKind::Tic},
      {"~/x/skipped.pkt", TDisposition::Keep, "~/x/skipped.pkt", TReferencedKind::Packet},
      {"^^/x/odd", TDisposition::Delete, "^/x/odd", TReferencedKind::Other},
  };
  for (const Case& c : cases) {
    TFlowLine line = ParseFlowLine(c.line);
    EXPECT_EQ(line.Disposition, c.disposition) << c.line;
    EXPECT_EQ(line.Path, c.path) << c.line;
    EXPECT_EQ(ReferencedKindOf(line.Path), c.kind) << c.line;
    EXPECT_EQ(FlowLineText(line), c.line);
  }
}

TEST(OutboundNames, ZoneDirectories) {
  EXPECT_EQ(ZoneOfDirectory("outbound", "outbound.00a"), 10);
  EXPECT_EQ(ZoneOfDirectory("outbound", "Outbound.003"), 3);
  EXPECT_EQ(ZoneOfDirectory("Outbound", "outbound.003"), 3);
  EXPECT_FALSE(ZoneOfDirectory("outbound", "outbound.xyz"));
  EXPECT_FALSE(ZoneOfDirectory("outbound", "outbound.0003"));
  EXPECT_FALSE(ZoneOfDirectory("outbound", "outbound"));
  EXPECT_EQ(ZoneDirectoryName("outb", 3), "outb.003");
  EXPECT_EQ(ZoneDirectoryName("outb", 0x1ab), "outb.1ab");
}

class OutboundTest : public ::testing::Test {
protected:
  fs::path Base() const { return dir_.Path() / "outbound"; }
  fs::path File(const std::string& name, const std::string& bytes = "data") {
    fs::path p = dir_.Path() / "files" / name;
    fs::create_directories(p.parent_path());
    WriteBytes(p, bytes);
    return p;
  }
  TTempDir dir_;
};

TEST_F(OutboundTest, AddToFlowMakesTheZoneDirectoryAndLowerCaseFlowFile) {
  TOutbound outbound(Base(), 2);
  outbound.AddToFlow({3, 123, 1, 0}, {{TDisposition::Delete, "/x/0000abcd.pkt"}});
  const fs::path flow = dir_.Path() / "outbound.003" / "007b0001.flo";
  EXPECT_EQ(Read(flow), "^/x/0000abcd.pkt\r\n");
  outbound.AddToFlow({2, 5020, 1042, 0}, {{TDisposition::Keep, "/x/a.txt"}, {TDisposition::Truncate, "/x/b"}});
  EXPECT_EQ(Read(Base() / "139c0412.flo"), "/x/a.txt\r\n#/x/b\r\n");
  // A point's flow file goes into its boss's point directory, made now.
  outbound.AddToFlow({3, 123, 1, 5}, {{TDisposition::Delete, "/x/0000abce.pkt"}});
  EXPECT_EQ(Read(dir_.Path() / "outbound.003" / "007b0001.pnt" / "00000005.flo"), "^/x/0000abce.pkt\r\n");

  outbound.Rescan();
  ASSERT_EQ(outbound.Directories().size(), 2u);
  EXPECT_EQ(outbound.FindDirectory(3)->Path(), dir_.Path() / "outbound.003");
  EXPECT_EQ(outbound.FindDirectory(3)->Items().at(0)->Address(), (TFidoAddr{3, 123, 1, 0}));
}

TEST_F(OutboundTest, AppendingNeverJoinsALastLineWithoutItsEnd) {
  // A last line cut after its CR gains no line of its own either.
  const struct {
    const char* Before;
    std::vector<std::string> After;
  } cases[] = {{"^/x/first.pkt", {"^/x/first.pkt", "^/x/second.pkt"}},
               {"^/x/first.pkt\r", {"^/x/first.pkt", "^/x/second.pkt"}},
               {"\r", {"^/x/second.pkt"}}};
  fs::create_directories(Base());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Before);
    WriteBytes(Base() / "139c0412.flo", c.Before);
    TOutbound outbound(Base(), 2);
    outbound.AddToFlow({2, 5020, 1042, 0}, {{TDisposition::Delete, "/x/second.pkt"}});
    EXPECT_EQ(ReadFlowLines(Base() / "139c0412.flo"), c.After);
  }
}

TEST_F(OutboundTest, AnExistingFlowFileOfAnotherCaseIsUsedNotTwinned) {
  fs::create_directories(Base());
  WriteBytes(Base() / "139C0412.FLO", "/x/first\r\n");
  TOutbound outbound(Base(), 2);
  outbound.AddToFlow({2, 5020, 1042, 0}, {{TDisposition::Keep, "/x/second"}});
  EXPECT_EQ(Read(Base() / "139C0412.FLO"), "/x/first\r\n/x/second\r\n");
  EXPECT_FALSE(fs::exists(Base() / "139c0412.flo"));
}

TEST_F(OutboundTest, SentFileLeavesItsLinesAndKeepsThePreviousFlowFile) {
  const fs::path packet = File("0000abcd.pkt");
  const fs::path news = File("news.txt", "old news");
  fs::create_directories(Base());
  const fs::path flow = Base() / "139c0412.flo";
  const std::string before = "^" + packet.string() + "\r\n#" + news.string() + "\r\n\r\n^" + packet.string() + "\r\n";
  WriteBytes(flow, before);
  TOutbound outbound(Base(), 2);
  std::vector<TOutboundItem*> list = outbound.SendList({{2, 5020, 1042, 0}});
  ASSERT_EQ(list.size(), 2u);  // the packet listed twice is sent once

  auto done = DoneAfterSending(list, {packet});
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].second);
  EXPECT_FALSE(fs::exists(packet));
  EXPECT_EQ(Read(flow), "#" + news.string() + "\r\n");
  EXPECT_EQ(Read(fs::path(flow.string() + ".old")), before);

  done = DoneAfterSending(list, {news});
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].second);
  // The last line sent: no empty list and no previous version stay.
  EXPECT_FALSE(fs::exists(flow));
  EXPECT_FALSE(fs::exists(fs::path(flow.string() + ".old")));
  EXPECT_EQ(fs::file_size(news), 0u);  // truncated, not deleted
}

TEST_F(OutboundTest, TwoFilesOfOneNameAreToldApartByTheirPaths) {
  const fs::path a = File("a/readme.txt", "first");
  const fs::path b = File("b/readme.txt", "second");
  fs::create_directories(Base());
  WriteBytes(Base() / "139c0412.flo", "^" + a.string() + "\r\n^" + b.string() + "\r\n");
  TOutbound outbound(Base(), 2);
  std::vector<TOutboundItem*> list = outbound.SendList({{2, 5020, 1042, 0}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(DoneAfterSending(list, {a}).size(), 1u);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_EQ(ReadFlowLines(Base() / "139c0412.flo"), (std::vector<std::string>{"^" + b.string()}));
}

TEST_F(OutboundTest, AFlowFileGoesInItsOrderAndItsSentFilesAreRecordedInOneRewrite) {
  fs::create_directories(Base());
  const fs::path flow = Base() / "139c0412.flo";
  std::vector<fs::path> files;
  std::string lines;
  for (const char* name : {"c.pkt", "a.pkt", "d.pkt", "b.pkt"}) {
    files.push_back(File(name));
    lines += "^" + files.back().string() + "\r\n";
  }
  WriteBytes(flow, lines);
  TOutbound outbound(Base(), 2);
  std::vector<TOutboundItem*> list = outbound.SendList({{2, 5020, 1042, 0}});
  std::vector<fs::path> paths;
  for (TOutboundItem* item : list) paths.push_back(item->GetPath());
  EXPECT_EQ(paths, files);

  // Three of four acknowledged: one rewrite, so ".old" is the list as it
  // was before, and only the fourth line stays.
  auto done = DoneAfterSending(list, {files[0], files[1], files[3], "/elsewhere/c.pkt"});
  ASSERT_EQ(done.size(), 3u);
  for (const auto& [item, ok] : done) EXPECT_TRUE(ok) << item->GetPath();
  EXPECT_EQ(Read(flow), "^" + files[2].string() + "\r\n");
  EXPECT_EQ(Read(fs::path(flow.string() + ".old")), lines);
  EXPECT_FALSE(fs::exists(files[0]));
  EXPECT_TRUE(fs::exists(files[2]));
}

TEST_F(OutboundTest, SendListTakesOnlyExistingFilesOfTheRemoteAndRequestsLast) {
  const fs::path packet = File("11111111.pkt");
  fs::create_directories(Base());
  fs::create_directories(dir_.Path() / "outbound.003");
  WriteBytes(Base() / "139c0412.flo", "^" + packet.string() + "\r\n^/gone/22222222.pkt\r\n");
  WriteBytes(Base() / "139c0412.req", "FILES\r\n");
  WriteBytes(Base() / "139c0412.hut", "packet");
  WriteBytes(Base() / "139c0413.flo", "^" + packet.string() + "\r\n");  // another node
  WriteBytes(dir_.Path() / "outbound.003" / "139c0412.flo", "^" + packet.string() + "\r\n");  // another zone
  TOutbound outbound(Base(), 2);
  std::vector<TOutboundItem*> list = outbound.SendList({{2, 5020, 1042, 0}});
  std::vector<fs::path> paths;
  for (TOutboundItem* item : list) paths.push_back(item->GetPath());
  // Files go in the order found; requests come last.
  EXPECT_EQ(paths, (std::vector<fs::path>{packet, Base() / "139c0412.hut", Base() / "139c0412.req"}));
  // The missing file's line stays for the user to see.
  EXPECT_EQ(ReadFlowLines(Base() / "139c0412.flo").size(), 2u);
}

// A point's own files lie in its boss's ".pnt" directory, as binkd keeps
// them: they are the point's, never the boss's, and its flag lies there.
TEST_F(OutboundTest, APointsFilesAreItsOwnInItsPointDirectory) {
  const fs::path packet = File("33333333.pkt");
  const fs::path points = Base() / "139c0412.pnt";
  fs::create_directories(points);
  fs::create_directories(Base() / "139C0413.PNT");
  WriteBytes(points / "00000007.flo", "^" + packet.string() + "\r\n");
  WriteBytes(points / "00000007.req", "FILES\r\n");
  WriteBytes(points / "00000008.req", "NODELIST\r\n");
  WriteBytes(points / "0001000a.req", "not a point's\r\n");
  WriteBytes(points / "readme.txt", "not a point's");
  WriteBytes(Base() / "139C0413.PNT" / "00000007.REQ", "FILES\r\n");
  TOutbound outbound(Base(), 2);
  auto paths = [&outbound](TFidoAddr address) {
    std::vector<fs::path> found;
    for (TOutboundItem* item : outbound.SendList({address})) found.push_back(item->GetPath());
    return found;
  };
  EXPECT_EQ(paths({2, 5020, 1042, 7}), (std::vector<fs::path>{packet, points / "00000007.req"}));
  EXPECT_EQ(paths({2, 5020, 1043, 7}), (std::vector<fs::path>{Base() / "139C0413.PNT" / "00000007.REQ"}));
  EXPECT_TRUE(paths({2, 5020, 1042, 0}).empty());
  EXPECT_TRUE(paths({2, 1, 10, 0}).empty());

  EXPECT_EQ(outbound.BusyFlagPath({2, 5020, 1042, 7}), points / "00000007.bsy");
  EXPECT_EQ(outbound.BusyFlagPath({2, 5020, 1042, 0}), Base() / "139c0412.bsy");
  EXPECT_EQ(outbound.OwnFilePath({2, 5020, 1043, 7}, ".req"), Base() / "139C0413.PNT" / "00000007.REQ");
  EXPECT_EQ(outbound.OwnFilePath({3, 5020, 1042, 65535}, ".req"),
            dir_.Path() / "outbound.003" / "139c0412.pnt" / "0000ffff.req");
  // A point's flow file lies beside its other files, where its send list
  // looks.
  EXPECT_EQ(outbound.FlowFilePath({2, 5020, 1042, 7}), points / "00000007.flo");
}

TEST_F(OutboundTest, WithdrawingKeepsTheFileUnlessAsked) {
  const fs::path keep = File("keep.pkt");
  const fs::path drop = File("drop.pkt");
  fs::create_directories(Base());
  WriteBytes(Base() / "139c0412.flo", "^" + keep.string() + "\r\n^" + drop.string() + "\r\n");
  TOutbound outbound(Base(), 2);
  std::vector<TOutboundItem*> list = outbound.SendList({{2, 5020, 1042, 0}});
  ASSERT_EQ(list.size(), 2u);
  for (TOutboundItem* item : list) {
    auto* listed = dynamic_cast<TReferenceFileItem*>(item);
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->Withdraw(listed->GetPath() == drop));
  }
  EXPECT_TRUE(fs::exists(keep));
  EXPECT_FALSE(fs::exists(drop));
  EXPECT_FALSE(fs::exists(Base() / "139c0412.flo"));
}

TEST_F(OutboundTest, AFlowFileThatCannotBeReadWhollyIsNotRewritten) {
  fs::create_directories(Base());
  const fs::path flow = Base() / "139c0412.flo";
  WriteBytes(flow, "/x/a\r\n");
  fs::resize_file(flow, (16u << 20) + 1);  // too large to be a list
  EXPECT_FALSE(RemoveFlowLines(flow, {"/x/a"}));
  EXPECT_EQ(fs::file_size(flow), (16u << 20) + 1);
}

TEST_F(OutboundTest, BusyFlagIsExclusiveAndGoesWithItsHolder) {
  fs::create_directories(Base());
  const fs::path flag = Base() / "139c0412.bsy";
  {
    std::optional<TBusyFlag> first = TBusyFlag::Acquire(flag, std::chrono::milliseconds(0));
    ASSERT_TRUE(first);
    EXPECT_TRUE(fs::exists(flag));
    EXPECT_FALSE(TBusyFlag::Acquire(flag, std::chrono::milliseconds(300)));
  }
  EXPECT_FALSE(fs::exists(flag));
  // A flag of another running program is never taken over or removed.
  WriteBytes(flag, std::to_string(::getppid()) + "\n");
  EXPECT_FALSE(TBusyFlag::Acquire(flag, std::chrono::milliseconds(0)));
  EXPECT_TRUE(fs::exists(flag));
}

}  // namespace

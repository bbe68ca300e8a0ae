// Mail the export wrote, tossed by the crashmail tosser as the point's hub
// 2:5020/1042: every echomail lands in its area and every netmail in the
// hub's netmail area with its header, kludges, tear and origin lines
// intact, and nothing in BAD.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "PeerCheck.h"
#include "Process.h"
#include "TempDir.h"
#include "core/TextHelpers.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "outbound/FlowFile.h"
#include "tosser/DupeChecker.h"
#include "tosser/ExportRun.h"

namespace fs = std::filesystem;

namespace {

const char* const CrashmailProgram = "/usr/bin/crashmail";

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// One stored message of a *.msg area (the FidoNet stored-message layout).
struct TMsgFile {
  std::string From, To, Subject, Date, Text;
  uint16_t OrigNode = 0, OrigNet = 0, DestNode = 0, DestNet = 0, Attribute = 0;
};

std::string Field(const std::string& bytes, size_t at, size_t size) {
  std::string field = bytes.substr(at, size);
  return field.substr(0, field.find('\0'));
}

uint16_t Le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// The messages of a *.msg directory by subject.
std::map<std::string, TMsgFile> MsgArea(const fs::path& dir) {
  std::map<std::string, TMsgFile> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".msg") continue;
    const std::string b = ReadFile(entry.path());
    if (b.size() < 190) continue;
    TMsgFile m;
    m.From = Field(b, 0, 36);
    m.To = Field(b, 36, 36);
    m.Subject = Field(b, 72, 72);
    m.Date = Field(b, 144, 20);
    m.DestNode = Le16(b, 166);
    m.OrigNode = Le16(b, 168);
    m.OrigNet = Le16(b, 172);
    m.DestNet = Le16(b, 174);
    m.Attribute = Le16(b, 186);
    m.Text = Field(b, 190, std::string::npos);
    out[m.Subject] = m;
  }
  return out;
}

const TFidoAddr Hub{2, 5020, 1042, 0};
const TFidoAddr Point{2, 5020, 1042, 7};

class CrashmailExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HavePeer(CrashmailProgram, "crashmail"))
      GTEST_SKIP() << CrashmailProgram << " is not installed (Debian package crashmail); run scripts/setup";
    base_ = dir_.Path() / "base";
    fs::create_directories(base_);
    areas_.SetDirectory(base_);
    areas_.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
    areas_.AddAreaSilently("FIDO.TEST", "FIDO.TEST", AreaType::Echomail, 0);
    areas_.AddAreaSilently("FIDO.OTHER", "FIDO.OTHER", AreaType::Echomail, 0);
  }

  // Stores a message as the editor does: the program's kludges, and tear
  // and origin lines in echomail.
  void Write(const std::string& area, const TFidoAddr& to, const std::u16string& toName, const std::string& subject,
             uint16_t extra = 0, const std::string& reply = {}) {
    TArea& target = *areas_.FindByName(area);
    const bool echo = target.Type() == AreaType::Echomail;
    THBMail b;
    b.TargetArea = TTargetArea{area, echo};
    b.OrigAddr = Point;
    b.DestAddr = to;
    b.FromName = u"Test Point";
    b.ToName = toName;
    b.Subject = Utf8ToUtf16(subject);
    b.Lines = {u"First line of " + Utf8ToUtf16(subject), u"", u"Second paragraph."};
    b.OriginText = u"Loop Point";
    b.ReplyId = reply;
    b.Status = MailStatus::Unsent | MailStatus::Own | extra;
    b.WithOrigin = b.WithTear = b.WithSeenBy = echo;
    b.WithPid = true;
    std::unique_ptr<TMail> mail = b.Build();
    sent_[subject] = std::string(mail->Text());
    TAreaLockGuard lock(target, true);
    target.AddMessage(std::move(mail));
    ASSERT_TRUE(target.Flush(false));
  }

  // Exports as the point, hands every packet the flow file lists to
  // crashmail's inbound and tosses.
  void ExportAndToss() {
    TExportConfig config;
    config.Outbound = dir_.Path() / "outbound";
    config.ReportExport = false;
    config.Uplinks = {{u"Loop Hub", Hub, Point, "secret", true}};
    TExportView view;
    TDupeChecker dupes(base_ / "Harbinet.Dupes");
    TExportContext context;
    context.Areas = &areas_;
    context.Dupes = &dupes;
    TExportRun run(config, context, view);
    run.Run({});
    ASSERT_TRUE(run.Succeeded());

    hub_ = dir_.Path() / "hub";
    for (const char* sub : {"in", "outb", "tmp", "pkt", "msg"}) fs::create_directories(hub_ / sub);
    const std::string D = hub_.string();
    WriteFile(hub_ / "prefs",
              "SYSOP \"Test Sysop\"\nLOGFILE \"" + D + "/crashmail.log\"\nLOGLEVEL 6\n"
              "DUPEFILE \"" + D + "/dupes\" 200\nDUPEMODE BAD\n"
              "INBOUND \"" + D + "/in\"\nOUTBOUND \"" + D + "/outb\"\nTEMPDIR \"" + D + "/tmp\"\n"
              "CREATEPKTDIR \"" + D + "/tmp\"\nPACKETDIR \"" + D + "/pkt\"\n"
              "AKA 2:5020/1042\nDOMAIN \"fidonet\"\n"
              "NODE 2:5020/1042.7 \"\" \"secret\"\n"
              "NETMAIL \"NETMAIL\" 2:5020/1042 MSG \"" + D + "/msg/netmail\"\n"
              "AREA \"BAD\" 2:5020/1042 MSG \"" + D + "/msg/bad\"\n"
              "AREA \"FIDO.TEST\" 2:5020/1042 MSG \"" + D + "/msg/fido.test\"\nEXPORT 2:5020/1042.7\n"
              "AREA \"FIDO.OTHER\" 2:5020/1042 MSG \"" + D + "/msg/fido.other\"\nEXPORT 2:5020/1042.7\n");
    for (const std::string& line : ReadFlowLines(config.Outbound / "139c0412.flo")) {
      const fs::path packet = ParseFlowLine(line).Path;
      fs::copy_file(packet, hub_ / "in" / packet.filename());
    }
    TProcessResult r = RunProcess({CrashmailProgram, "SETTINGS", D + "/prefs", "TOSS"});
    ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
    log_ = ReadFile(hub_ / "crashmail.log");
  }

  // A message's text without what travel changes: the AREA line (a *.msg
  // area keeps its tag elsewhere) and what tossers add after the origin
  // line (SEEN-BY, PATH, Via).
  static std::string TextUpToOrigin(std::string text) {
    if (text.starts_with("AREA:")) text.erase(0, text.find('\r') + 1);
    size_t end = text.size();
    for (const char* added : {"SEEN-BY:", "\x01PATH:", "\x01Via"}) end = std::min(end, text.find(added));
    return text.substr(0, end);
  }

  TTempDir dir_;
  fs::path base_, hub_;
  TAreaList areas_;
  std::map<std::string, std::string> sent_;  // subject -> stored text
  std::string log_;
};

TEST_F(CrashmailExportTest, EchomailAndNetmailArriveWholeInTheirAreas) {
  Write("FIDO.TEST", {}, u"All", "echo one");
  Write("FIDO.TEST", {}, u"Ann Poster", "echo reply", 0, "2:5020/1042.3 1234abcd");
  Write("FIDO.OTHER", {}, u"All", "other echo");
  Write("NETMAIL", Hub, u"Test Sysop", "netmail to the hub");
  Write("NETMAIL", Hub, u"Test Sysop", "crash to the hub", MailStatus::Crash);
  ASSERT_NO_FATAL_FAILURE(ExportAndToss());

  EXPECT_TRUE(MsgArea(hub_ / "msg" / "bad").empty()) << log_;
  std::map<std::string, TMsgFile> test = MsgArea(hub_ / "msg" / "fido.test");
  std::map<std::string, TMsgFile> other = MsgArea(hub_ / "msg" / "fido.other");
  std::map<std::string, TMsgFile> netmail = MsgArea(hub_ / "msg" / "netmail");
  ASSERT_EQ(test.size(), 2u) << log_;
  ASSERT_EQ(other.size(), 1u) << log_;
  ASSERT_EQ(netmail.size(), 2u) << log_;

  for (auto* area : {&test, &other, &netmail})
    for (const auto& [subject, m] : *area) {
      SCOPED_TRACE(subject);
      EXPECT_EQ(m.From, "Test Point");
      EXPECT_EQ(m.Date.size(), 19u);
      const std::string& sent = sent_.at(subject);
      const std::string arrived = TextUpToOrigin(m.Text);
      EXPECT_NE(arrived.find("\x01MSGID: 2:5020/1042.7 "), std::string::npos) << arrived;
      EXPECT_NE(arrived.find("\x01" "CHRS: "), std::string::npos) << arrived;
      EXPECT_NE(arrived.find("First line of " + subject + "\r\rSecond paragraph.\r"), std::string::npos) << arrived;
      if (area != &netmail) {
        // Everything the point wrote arrives unchanged, up to its origin line.
        EXPECT_EQ(arrived, TextUpToOrigin(sent));
        EXPECT_NE(arrived.find("\r--- "), std::string::npos);
        EXPECT_NE(arrived.find(" * Origin: Loop Point (2:5020/1042.7)\r"), std::string::npos) << arrived;
      }
    }
  EXPECT_EQ(test.at("echo reply").To, "Ann Poster");
  EXPECT_NE(test.at("echo reply").Text.find("\x01REPLY: 2:5020/1042.3 1234abcd\r"), std::string::npos);
  for (const char* subject : {"netmail to the hub", "crash to the hub"}) {
    const TMsgFile& m = netmail.at(subject);
    EXPECT_EQ(m.To, "Test Sysop");
    EXPECT_EQ(m.DestNet, 5020);
    EXPECT_EQ(m.DestNode, 1042);
    EXPECT_NE(m.Text.find("\x01INTL 2:5020/1042 2:5020/1042\r"), std::string::npos) << m.Text;
    EXPECT_NE(m.Text.find("\x01" "FMPT 7\r"), std::string::npos) << m.Text;
    EXPECT_EQ(m.Text.find("\x01TOPT"), std::string::npos);
  }
}

}  // namespace

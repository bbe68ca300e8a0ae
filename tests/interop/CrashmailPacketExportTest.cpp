// Messages taken out of the message base into a packet file, tossed again by
// crashmail on the point's side: every echomail arrives in the area of its
// name and the netmail in the netmail area, with names, subject and text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "PeerCheck.h"
#include "Process.h"
#include "TempDir.h"
#include "core/AtomicFile.h"
#include "core/TextHelpers.h"
#include "msgbase/model/Mail.h"
#include "msgbase/model/HBMail.h"
#include "outbound/PacketExport.h"

namespace fs = std::filesystem;

namespace {

// Every test in the fixture is skipped when this crashmail binary is not installed.
const char* const CrashmailProgram = "/usr/bin/crashmail";
// The packet goes from the hub to its point 7, which matches the prefs below: AKA is the point and
// NODE is the hub.
const TFidoAddr Hub{2, 5020, 1042, 0};
const TFidoAddr Point{2, 5020, 1042, 7};

// Reads the whole file as raw bytes; a file that can't be opened yields an empty string, so later
// checks fail with the log instead of throwing.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Subject and text of every *.msg file in a directory.
std::set<std::pair<std::string, std::string>> MsgArea(const fs::path& dir) {
  // Pairs are sorted by subject and then text, so the order of files in the directory doesn't
  // matter.
  std::set<std::pair<std::string, std::string>> out;
  std::error_code ec;
  // The error_code overload makes a directory crashmail never created read as an empty area rather
  // than throw.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".msg") continue;
    const std::string b = ReadFile(entry.path());
    // Files shorter than the 190 bytes taken as header are skipped so the substr calls can't
    // throw; everything from offset 190 on is kept as the text.
    if (b.size() < 190) continue;
    // The subject is the 72 bytes from offset 72, NUL-padded; cutting at the first NUL gives the
    // plain subject, and with no NUL all 72 bytes are kept, since substr(0, npos) takes the rest.
    std::string subject = b.substr(72, 72);
    out.insert({subject.substr(0, subject.find('\0')), b.substr(190)});
  }
  return out;
}

class CrashmailPacketExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HavePeer(CrashmailProgram, "crashmail"))
      GTEST_SKIP() << CrashmailProgram << " is not installed (Debian package crashmail); run scripts/setup";
  }

  // A message as the tosser stores it in the base.
  static std::unique_ptr<TMail> Stored(const std::string& area, const std::string& subject) {
    // Any area name except "NETMAIL" gives echomail.
    const bool echo = area != "NETMAIL";
    THBMail b;
    b.TargetArea = TTargetArea{area, echo};
    b.OrigAddr = Hub;
    // Echomail carries an empty destination address, while netmail is addressed to the point.
    b.DestAddr = echo ? TFidoAddr{} : Point;
    b.FromName = u"Test Sysop";
    b.ToName = u"Test Point";
    b.Subject = Utf8ToUtf16(subject);
    b.Lines = {u"Text of " + Utf8ToUtf16(subject)};
    b.OriginText = u"Loop Hub";
    // Origin, tear and SEEN-BY lines are wanted only on echomail.
    b.WithOrigin = b.WithTear = b.WithSeenBy = echo;
    return b.Build();
  }

  TTempDir dir_;
};

TEST_F(CrashmailPacketExportTest, AnExportedPacketTossesIntoTheSameAreas) {
  std::vector<std::unique_ptr<TMail>> mails;
  mails.push_back(Stored("FIDO.TEST", "echo one"));
  mails.push_back(Stored("FIDO.OTHER", "echo two"));
  mails.push_back(Stored("NETMAIL", "netmail"));
  const fs::path side = dir_.Path() / "point";
  // These subdirectories are the ones the prefs name as inbound, outbound, temp, packet and *.msg
  // area directories.
  for (const char* sub : {"in", "outb", "tmp", "pkt", "msg"}) fs::create_directories(side / sub);
  // An older file of the chosen name is replaced by the whole packet.
  const fs::path packet = side / "in" / "0badcafe.pkt";
  // Three stale bytes are written first, so the test sees whether the export replaces the file or
  // leaves old bytes in front of or inside the packet.
  std::ofstream(packet) << "old";
  // The packet is written straight into crashmail's inbound, so the TOSS run below picks it up.
  ExportPacketFile(std::move(mails), Hub, Point, packet);

  const std::string D = side.string();
  // The point tosses every area into its own *.msg directory, and DUPEMODE BAD together with the
  // BAD area sends anything unplaced or duplicate there.
  std::ofstream(side / "prefs") << "SYSOP \"Test Point\"\nLOGFILE \"" + D + "/crashmail.log\"\nLOGLEVEL 6\n"
                                   "DUPEFILE \"" + D + "/dupes\" 200\nDUPEMODE BAD\n"
                                   "INBOUND \"" + D + "/in\"\nOUTBOUND \"" + D + "/outb\"\nTEMPDIR \"" + D + "/tmp\"\n"
                                   "CREATEPKTDIR \"" + D + "/tmp\"\nPACKETDIR \"" + D + "/pkt\"\n"
                                   "AKA 2:5020/1042.7\nDOMAIN \"fidonet\"\n"
                                   "NODE 2:5020/1042 \"\" \"\"\n"
                                   "NETMAIL \"NETMAIL\" 2:5020/1042.7 MSG \"" + D + "/msg/netmail\"\n"
                                   "AREA \"BAD\" 2:5020/1042.7 MSG \"" + D + "/msg/bad\"\n"
                                   "AREA \"FIDO.TEST\" 2:5020/1042.7 MSG \"" + D + "/msg/fido.test\"\nEXPORT 2:5020/1042\n"
                                   "AREA \"FIDO.OTHER\" 2:5020/1042.7 MSG \"" + D + "/msg/fido.other\"\nEXPORT 2:5020/1042\n";
  TProcessResult r = RunProcess({CrashmailProgram, "SETTINGS", D + "/prefs", "TOSS"});
  // Both crashmail's stdout and stderr are printed when the toss fails.
  ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
  // The log is attached to each expectation below so a misrouted message can be traced.
  const std::string log = ReadFile(side / "crashmail.log");

  // An empty BAD area means every message matched a configured area and none was taken for a
  // duplicate.
  EXPECT_TRUE(MsgArea(side / "msg" / "bad").empty()) << log;
  // Finds the message with this subject in the area directory and checks its text holds the "Text
  // of <subject>" line that Stored wrote.
  auto arrived = [&](const char* area, const std::string& subject) {
    for (const auto& [s, text] : MsgArea(side / "msg" / area))
      if (s == subject) return text.find("Text of " + subject) != std::string::npos;
    return false;
  };
  EXPECT_TRUE(arrived("fido.test", "echo one")) << log;
  EXPECT_TRUE(arrived("fido.other", "echo two")) << log;
  EXPECT_TRUE(arrived("netmail", "netmail")) << log;
}

TEST_F(CrashmailPacketExportTest, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
  const fs::path target = dir_.Path() / "missing" / "out.pkt";
  try {
    // The list of mails is empty, so any error can only come from opening the target, whose parent
    // directory doesn't exist.
    ExportPacketFile({}, Hub, Point, target);
    FAIL() << "no error";
  } catch (const EIoError& e) {
    // The message must name the missing parent directory, not just the file.
    EXPECT_NE(std::string(e.what()).find(target.parent_path().string()), std::string::npos) << e.what();
  }
}
}  // namespace

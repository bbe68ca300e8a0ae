// The text a user types is the text that arrives: "harbinet post" writes
// umlauts, ß and € into areas of several character sets, "harbinet scan"
// packs them, and crashmail, as the uplink, tosses them. Each message,
// decoded by the character set its CHRS kludge names, reads as typed, also
// in areas that still ask for umlauts to be spelled out (a stored profile
// of an earlier version): a set that holds the letters keeps them. A letter
// the set cannot hold is refused by name and nothing is stored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>

#include "FileText.h"
#include "PeerCheck.h"
#include "Process.h"
#include "TempDir.h"
#include "app/PointProfile.h"
#include "core/TextHelpers.h"
#include "msgbase/model/MessageLines.h"
#include "msgbase/text/Charset.h"
#include "outbound/FlowFile.h"

namespace fs = std::filesystem;

namespace {

const char* const CrashmailProgram = "/usr/bin/crashmail";
const std::string Program = HARBINET_BINARY;

const std::string Typed = "Grüße äöü ß";
const std::string TypedWithEuro = "Grüße äöü ß €";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The point's profile with one echo area per character set, each asking for
// umlauts and ß to be spelled out.
void AddCharsetAreas(const fs::path& home) {
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  TAreaList areas;
  areas.Load(store, home / "Msgbase/", 1, meIBMPC);
  for (const auto& [name, charset] : {std::pair{"TEXT.IBMPC", meIBMPC}, std::pair{"TEXT.LATIN1", meLatin1},
                                      std::pair{"TEXT.UTF8", meUTF8}}) {
    TArea* area = areas.AddAreaSilently(name, name, AreaType::Echomail, 0);
    TAreaSettings s = area->Settings();
    s.DefaultEncoding = charset;
    s.NoUmlaute = s.NoSZ = true;
    area->SetSettings(s);
  }
  areas.Save(store);
  store.Save(home / "harbinet.reg");
}

// A crashmail *.msg message: the text from offset 190 to its NUL.
std::string MsgText(const std::string& bytes) {
  std::string text = bytes.size() > 190 ? bytes.substr(190) : std::string();
  return text.substr(0, text.find('\0'));
}

// The text lines (kludges, tear line and what follows left out) decoded by
// the message's CHRS kludge.
std::string DecodedBody(const std::string& text) {
  const size_t chrs = text.find("\x01" "CHRS: ");
  if (chrs == std::string::npos) return "(no CHRS kludge)";
  const size_t nameStart = chrs + 7;
  const std::string name = text.substr(nameStart, text.find_first_of(" \r", nameStart) - nameStart);
  std::string body;
  for (std::string_view line : SplitAnyLines(text)) {
    if (line.starts_with("\x01") || line.starts_with("AREA:")) continue;
    if (line.starts_with("--- ")) break;
    body += Utf16ToUtf8(DecodeCharset(line, CharsetByName(name))) + "\n";
  }
  return body;
}

class TypedTextTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HavePeer(CrashmailProgram, "crashmail"))
      GTEST_SKIP() << CrashmailProgram << " is not installed (Debian package crashmail); run scripts/setup";
    home_ = dir_.Path() / "point";
    hub_ = dir_.Path() / "hub";
    fs::create_directories(home_);
    CreatePointProfile(home_);
    AddCharsetAreas(home_);
    for (const char* sub : {"in", "outb", "tmp", "pkt", "msg"}) fs::create_directories(hub_ / sub);
    const std::string D = hub_.string();
    std::string prefs = "SYSOP \"Uplink Sysop\"\nLOGFILE \"" + D + "/crashmail.log\"\nLOGLEVEL 6\n"
                        "DUPEFILE \"" + D + "/dupes\" 200\nDUPEMODE BAD\n"
                        "INBOUND \"" + D + "/in\"\nOUTBOUND \"" + D + "/outb\"\nTEMPDIR \"" + D + "/tmp\"\n"
                        "CREATEPKTDIR \"" + D + "/tmp\"\nPACKETDIR \"" + D + "/pkt\"\n"
                        "AKA 2:240/5853\nDOMAIN \"fidonet\"\nNODE 2:240/5853.1 \"\" \"\"\n"
                        "NETMAIL \"NETMAIL\" 2:240/5853 MSG \"" + D + "/msg/netmail\"\n"
                        "AREA \"BAD\" 2:240/5853 MSG \"" + D + "/msg/bad\"\n";
    for (const char* area : {"TEXT.IBMPC", "TEXT.LATIN1", "TEXT.UTF8"})
      prefs += "AREA \"" + std::string(area) + "\" 2:240/5853 MSG \"" + D + "/msg/" + area +
               "\"\nEXPORT 2:240/5853.1\n";
    WriteFileText(hub_ / "prefs", prefs);
  }

  TProcessResult Harbinet(std::vector<std::string> args) {
    args.insert(args.begin(), {Program, "--home", home_.string()});
    return RunProcess(args, {"HARBINET_LANG=Deutsch"});
  }
  TProcessResult Post(const std::string& area, const std::string& subject, const std::string& text,
                      std::vector<std::string> extra = {}) {
    const fs::path file = dir_.Path() / (subject + ".txt");
    WriteFileText(file, text + "\n");
    std::vector<std::string> args{"post", "--area", area, "--to", "All", "--subject", subject, "--file", file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Harbinet(args);
  }

  // Scans, hands the packets to crashmail and tosses them there.
  void ScanAndToss() {
    TProcessResult scan = Harbinet({"scan"});
    ASSERT_EQ(scan.Status, 0) << scan.Out << scan.Err;
    size_t packets = 0;
    for (const auto& entry : fs::directory_iterator(home_ / "Outbound")) {
      if (entry.path().extension() != ".flo") continue;
      for (const std::string& line : ReadFlowLines(entry.path())) {
        const fs::path packet = ParseFlowLine(line).Path;
        fs::copy_file(packet, hub_ / "in" / packet.filename());
        ++packets;
      }
    }
    ASSERT_GT(packets, 0u) << scan.Out;
    TProcessResult toss = RunProcess({CrashmailProgram, "SETTINGS", (hub_ / "prefs").string(), "TOSS"});
    ASSERT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  }

  // The decoded bodies of a crashmail area's messages by subject.
  std::map<std::string, std::string> Arrived(const std::string& area) const {
    std::map<std::string, std::string> bodies;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(hub_ / "msg" / area, ec)) {
      if (entry.path().extension() != ".msg") continue;
      const std::string bytes = ReadFileText(entry.path());
      const std::string subject = bytes.substr(72, 72);
      bodies[subject.substr(0, subject.find('\0'))] = DecodedBody(MsgText(bytes));
    }
    return bodies;
  }

  TTempDir dir_;
  fs::path home_, hub_;
};

TEST_F(TypedTextTest, UmlautsSharpSAndEuroArriveAsTypedInEveryCharsetThatHoldsThem) {
  struct TCase {
    std::string area, subject, text;
    std::vector<std::string> extra;
  } cases[] = {
      {"TEXT.IBMPC", "ibmpc", Typed, {}},
      {"TEXT.LATIN1", "latin1", Typed, {}},
      {"TEXT.UTF8", "utf8", TypedWithEuro, {}},
      {"TEXT.IBMPC", "ibmpc as utf8", TypedWithEuro, {"--charset", "UTF-8"}},
  };
  for (const TCase& c : cases) {
    TProcessResult post = Post(c.area, c.subject, c.text, c.extra);
    ASSERT_EQ(post.Status, 0) << c.subject << ": " << post.Err;
  }
  ASSERT_NO_FATAL_FAILURE(ScanAndToss());
  EXPECT_TRUE(Arrived("bad").empty()) << ReadFileText(hub_ / "crashmail.log");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.subject);
    const std::map<std::string, std::string> arrived = Arrived(c.area);
    ASSERT_TRUE(arrived.contains(c.subject)) << ReadFileText(hub_ / "crashmail.log");
    EXPECT_EQ(arrived.at(c.subject), c.text + "\n") << "the text alone, as typed";
  }
}

TEST_F(TypedTextTest, ALetterTheCharsetCannotHoldIsRefusedByNameAndNothingIsStored) {
  for (const char* area : {"TEXT.IBMPC", "TEXT.LATIN1"}) {
    SCOPED_TRACE(area);
    TProcessResult post = Post(area, "euro", TypedWithEuro);
    EXPECT_EQ(post.Status, 1);
    EXPECT_TRUE(Has(post.Err, "kann das Zeichen \"€\" nicht darstellen")) << post.Err;
    TProcessResult read = Harbinet({"area", "read", area});
    EXPECT_NE(read.Status, 0) << read.Out;
  }
}

}  // namespace

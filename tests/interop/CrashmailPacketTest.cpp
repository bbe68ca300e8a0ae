// Packets written by crashmail's crashwrite, and echomail forwarded by the
// crashmail tosser, read field for field by the packet reader; a forwarded
// copy is recognised as a duplicate of the original.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Process.h"
#include "TempDir.h"
#include "core/FidoAddr.h"
#include "msgbase/model/Mail.h"
#include "tosser/DupeChecker.h"
#include "tosser/PktReader.h"

namespace fs = std::filesystem;

namespace {

const char* const CrashwriteProgram = "/usr/bin/crashwrite";
const char* const CrashmailProgram = "/usr/bin/crashmail";

// Reads the file as raw bytes; a missing file gives an empty string.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file is written in binary mode so the "\n" line ends reach crashwrite unchanged.
void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Without an error_code, a missing directory throws here.
std::vector<fs::path> PacketsIn(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".pkt") out.push_back(entry.path());
  return out;
}

// One message read from a packet, with the packet's facts.
struct TReadMessage {
  TPacketHeader PacketHeader;
  TMailHeader Header;
  std::string Stored;
  size_t Size = 0;
  uint64_t PacketSize = 0;
};

// Expects the packet to hold exactly one message and records the reader's sizes and headers for
// it.
TReadMessage ReadOnlyMessage(const fs::path& file) {
  TMailPacket packet(file);
  EXPECT_EQ(packet.Status(), PacketStatus::Ok) << file;
  TReadMessage m;
  m.PacketHeader = packet.GetPacketHeader();
  const std::string* stored = packet.NextMessage();
  EXPECT_NE(stored, nullptr) << file;
  // When no message is read, only the packet header is filled and the sizes stay zero.
  if (stored == nullptr) return m;
  m.Header = packet.GetMessageHeader();
  m.Stored = *stored;
  m.Size = packet.MessageSize();
  m.PacketSize = packet.PacketSize();
  // A second read must return null, which proves this was the only message.
  EXPECT_EQ(packet.NextMessage(), nullptr) << file;
  return m;
}

// ParseIds is called before the mail is returned; the tests then compare its MsgIdKey and pass it
// to the dupe checker.
TMail MailOf(const TReadMessage& m) {
  TMail mail(m.Stored, m.Header);
  mail.ParseIds();
  return mail;
}

std::string AddrText(const TFidoAddr& a) { return AddrToStr(a); }

class CrashmailPacketTest : public ::testing::Test {
protected:
  void SetUp() override { RequireProgram(CrashwriteProgram); }

  // Outside CI a missing program skips the test; with CI set to "true" it fails, so setup errors
  // there can't pass silently.
  void RequireProgram(const char* program) {
    if (::access(program, X_OK) == 0) return;
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true")
      FAIL() << program << " is missing: install the Debian package crashmail (scripts/setup)";
    GTEST_SKIP() << program << " is not installed (Debian package crashmail); run scripts/setup";
  }

  // Runs crashwrite into a fresh directory and returns the one packet it
  // wrote; `date` receives the date field it reports.
  fs::path Crashwrite(const std::string& name, std::vector<std::string> args, std::string* date = nullptr) {
    fs::path out = dir_.Path() / name;
    fs::create_directories(out);
    fs::path body = dir_.Path() / (name + ".txt");
    WriteFile(body, "Hello point\nsecond line\n");
    std::vector<std::string> argv{CrashwriteProgram, "DIR", out.string(), "TEXT", body.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    TProcessResult r = RunProcess(argv);
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    if (date != nullptr) {
      // Takes the 19 characters after "Date: " in crashwrite's output; if the marker is missing,
      // `date` is set to an empty string.
      size_t at = r.Out.find("Date: ");
      *date = at == std::string::npos ? std::string() : r.Out.substr(at + 6, 19);
    }
    std::vector<fs::path> packets = PacketsIn(out);
    // Each name gets a fresh directory, so exactly one packet is expected; if there is none, an
    // empty path is returned.
    EXPECT_EQ(packets.size(), 1u) << r.Out << r.Err;
    return packets.empty() ? fs::path() : packets[0];
  }

  TTempDir dir_;
};

TEST_F(CrashmailPacketTest, NetmailWithIntlFmptToptAndMsgid) {
  std::string date;
  fs::path file = Crashwrite("net",
                             {"FROMNAME", "A Sender", "FROMADDR", "1:234/56.3", "TONAME", "Test Point", "TOADDR",
                              "2:5020/1042.7", "SUBJECT", "hi there", "PASSWORD", "secret"},
                             &date);
  TReadMessage m = ReadOnlyMessage(file);

  EXPECT_EQ(m.PacketHeader.PacketType, 2);
  EXPECT_EQ(m.PacketHeader.OrigNet, 234);
  EXPECT_EQ(m.PacketHeader.OrigNode, 56);
  EXPECT_EQ(m.PacketHeader.DestNet, 5020);
  EXPECT_EQ(m.PacketHeader.DestNode, 1042);
  EXPECT_EQ(m.PacketHeader.OrigZone, 1);
  EXPECT_EQ(m.PacketHeader.DestZone, 2);
  // Only the first six bytes of the password field are compared, which is the length of "secret".
  EXPECT_EQ(std::string(m.PacketHeader.Password.data(), 6), "secret");

  EXPECT_EQ(m.Header.FromName.Str(), "A Sender");
  EXPECT_EQ(m.Header.ToName.Str(), "Test Point");
  EXPECT_EQ(m.Header.Subject.Str(), "hi there");
  EXPECT_EQ(m.Header.AreaTag.Str(), "NETMAIL");
  EXPECT_EQ(AddrText(m.Header.OrigAddr), "1:234/56.3");
  EXPECT_EQ(AddrText(m.Header.DestAddr), "2:5020/1042.7");

  // The stored form is the packed message as it lies in the file, and the
  // packet is exactly its header, this message and the end marker.
  EXPECT_EQ(m.Size, m.Stored.size());
  // The 2 extra bytes are the packet's end marker.
  EXPECT_EQ(m.PacketSize, PacketHeaderSize + m.Size + 2);
  EXPECT_EQ(ReadFile(file).substr(PacketHeaderSize, m.Size), m.Stored);

  TMail mail = MailOf(m);
  // The message's date field must start with the same 19 characters crashwrite printed.
  EXPECT_EQ(mail.DateField().substr(0, 19), date);
  EXPECT_FALSE(mail.IsEchomail());
  // INTL puts the destination before the origin and leaves out both points, so 1:234/56.3 appears
  // as 1:234/56.
  EXPECT_EQ(mail.GetKludgeValue("INTL", ""), "2:5020/1042 1:234/56");
  std::string msgid = mail.GetKludgeValue("MSGID", "");
  // "1:234/56.3 " is 11 characters, so the MSGID's serial starts at offset 11.
  EXPECT_EQ(msgid.substr(0, 11), "1:234/56.3 ") << msgid;
  EXPECT_EQ(mail.Header.MsgIdKey, SerialKey(msgid.substr(11)));
  // crashwrite's "\n" line ends come back as "\r" in the stored text.
  EXPECT_NE(mail.Text().find("Hello point\rsecond line\r"), std::string::npos);
}

TEST_F(CrashmailPacketTest, EchomailWithAreaTearAndOrigin) {
  fs::path file = Crashwrite("echo", {"FROMNAME", "A Sender", "FROMADDR", "2:5020/1042.3", "TONAME", "All", "SUBJECT",
                                      "echo test", "AREA", "fido.test", "ORIGIN", "Loop Hub", "PKTFROMADDR",
                                      "2:5020/1042", "PKTTOADDR", "2:5020/1042.7"});
  TReadMessage m = ReadOnlyMessage(file);
  EXPECT_EQ(m.PacketHeader.OrigNode, 1042);
  EXPECT_EQ(m.PacketHeader.DestPoint, 7);
  // The header gives the area tag upper-cased, while the first text line below keeps crashwrite's
  // "fido.test".
  EXPECT_EQ(m.Header.AreaTag.Str(), "FIDO.TEST");
  EXPECT_EQ(m.Header.ToName.Str(), "All");
  EXPECT_EQ(m.Header.Subject.Str(), "echo test");
  EXPECT_EQ(AddrText(m.Header.OrigAddr), "2:5020/1042.3");
  EXPECT_EQ(m.Header.DestAddr, TFidoAddr{});
  EXPECT_EQ(m.PacketSize, PacketHeaderSize + m.Size + 2);

  TMail mail = MailOf(m);
  EXPECT_TRUE(mail.IsEchomail());
  EXPECT_EQ(mail.FirstTextLine(), "AREA:fido.test");
  EXPECT_EQ(mail.OriginText(), "Loop Hub (2:5020/1042.3)");
  EXPECT_NE(mail.Text().find("\r--- "), std::string::npos);
  EXPECT_NE(mail.Header.MsgIdKey, 0u);
}

// crashmail tosses an echomail from 2:5020/1 as the hub 2:5020/1042 and
// forwards it to its point 2:5020/1042.7, adding SEEN-BY and PATH.
class CrashmailForwardTest : public CrashmailPacketTest {
protected:
  // A GTEST_SKIP or FAIL in the base SetUp only leaves that function, so this check stops the
  // crashmail check from running after it.
  void SetUp() override {
    CrashmailPacketTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RequireProgram(CrashmailProgram);
  }

  // The packet crashmail wrote for the point after tossing `packet`.
  fs::path Forward(const fs::path& packet) {
    fs::path d = dir_.Path() / "hub";
    for (const char* sub : {"in", "outb", "tmp", "pkt", "msg"}) fs::create_directories(d / sub);
    std::string D = d.string();
    // The hub passes FIDO.TEST through without storing it and exports it to both 2:5020/1 and the
    // point.
    WriteFile(d / "prefs", "SYSOP \"Test Sysop\"\nLOGFILE \"" + D + "/crashmail.log\"\nLOGLEVEL 3\n"
                           "DUPEFILE \"" + D + "/dupes\" 200\nDUPEMODE BAD\n"
                           "INBOUND \"" + D + "/in\"\nOUTBOUND \"" + D + "/outb\"\nTEMPDIR \"" + D + "/tmp\"\n"
                           "CREATEPKTDIR \"" + D + "/tmp\"\nPACKETDIR \"" + D + "/pkt\"\n"
                           "AKA 2:5020/1042\nDOMAIN \"fidonet\"\n"
                           "NODE 2:5020/1.0 \"\" \"\"\nNODE 2:5020/1042.7 \"\" \"\"\n"
                           "NETMAIL \"NETMAIL\" 2:5020/1042 MSG \"" + D + "/msg/netmail\"\n"
                           "AREA \"BAD\" 2:5020/1042 MSG \"" + D + "/msg/bad\"\n"
                           "AREA \"FIDO.TEST\" 2:5020/1042\nEXPORT 2:5020/1.0 2:5020/1042.7\n");
    fs::copy_file(packet, d / "in" / packet.filename());
    TProcessResult r = RunProcess({CrashmailProgram, "SETTINGS", D + "/prefs", "TOSS"});
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    // The point's flow file lives under the hub's net and node in hex (5020 is 0x139c, 1042 is
    // 0x0412), with point 7 as 00000007.
    std::string flow = ReadFile(d / "outb" / "139c0412.pnt" / "00000007.flo");
    EXPECT_FALSE(flow.empty()) << r.Out << ReadFile(d / "crashmail.log");
    if (flow.empty()) return {};
    // Takes the first line from its first '/' on, dropping any prefix character before the
    // absolute packet path.
    return flow.substr(flow.find('/'), flow.find('\n') - flow.find('/'));
  }

  fs::path Original() {
    return Crashwrite("orig", {"FROMNAME", "A Sender", "FROMADDR", "2:5020/1", "TONAME", "All", "SUBJECT",
                               "echo test", "AREA", "FIDO.TEST", "ORIGIN", "Far Away", "PKTFROMADDR", "2:5020/1",
                               "PKTTOADDR", "2:5020/1042"});
  }

  // The original and the forwarded copy: same facts, same dupe key.
  void ExpectSameMessage(const fs::path& original) {
    fs::path forwarded = Forward(original);
    ASSERT_FALSE(forwarded.empty());
    TReadMessage a = ReadOnlyMessage(original);
    TReadMessage b = ReadOnlyMessage(forwarded);
    EXPECT_NE(b.Stored.find("SEEN-BY: "), std::string::npos);
    // crashmail adds the hub's own net/node to PATH when it forwards.
    EXPECT_NE(b.Stored.find("\x01PATH: 5020/1042\r"), std::string::npos);
    EXPECT_EQ(b.PacketHeader.DestPoint, 7);
    EXPECT_EQ(b.Header.AreaTag.Str(), "FIDO.TEST");
    EXPECT_EQ(b.Header.FromName, a.Header.FromName);
    EXPECT_EQ(b.Header.ToName, a.Header.ToName);
    EXPECT_EQ(b.Header.Subject, a.Header.Subject);
    EXPECT_EQ(AddrText(b.Header.OrigAddr), "2:5020/1");
    EXPECT_EQ(b.PacketSize, PacketHeaderSize + b.Size + 2);

    // The dupe file sits in this test's temporary directory, so it starts empty.
    TDupeChecker checker(dir_.Path() / std::string(DupeFileName));
    EXPECT_FALSE(checker.CheckAndAdd(MailOf(a)));
    // The forwarded copy differs by SEEN-BY and PATH, yet must produce the same dupe key as the
    // original.
    EXPECT_TRUE(checker.CheckAndAdd(MailOf(b)));
  }
};

TEST_F(CrashmailForwardTest, ForwardedEchomailIsReadAndKeepsItsDupeKey) { ExpectSameMessage(Original()); }

TEST_F(CrashmailForwardTest, ForwardedEchomailWithoutFinalLineEndKeepsItsDupeKey) {
  fs::path original = Original();
  std::string bytes = ReadFile(original);
  // Drop the carriage return that ends the origin line, the last line.
  ASSERT_EQ(bytes.substr(bytes.size() - 5), std::string(")\r\0\0\0", 5));
  // For a file of N bytes, index N-4 is the "\r" right after ")", so only that byte is removed.
  bytes.erase(bytes.size() - 4, 1);
  WriteFile(original, bytes);
  ExpectSameMessage(original);
}

}  // namespace

// Message bases written by crashmail read into areas, and a JAM base we
// write read by crashmail: crashwrite makes packets, crashmail tosses them
// into a JAM area, a *.MSG area and a JAM netmail area, the import stores
// them, and every stored message matches its packet field by field; a
// second import stores nothing. Unsent local mail we export to JAM is what
// crashmail's SCAN sends on, our import reads it back whole and crashmaint
// packs it without complaint.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "FileText.h"
#include "PeerCheck.h"
#include "Process.h"
#include "tosser/PktReader.h"
#include "tosser/TossFixture.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/model/MessageLines.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgimport/BaseImport.h"
#include "msgimport/JamReader.h"
#include "msgimport/JamWriter.h"
#include "msgimport/MsgDirReader.h"

namespace {
using namespace tosstest;
namespace fs = std::filesystem;

// A packet's message as crashwrite wrote it.
struct TSent {
  TMailHeader Header;
  std::string Date, Text;
};

// The text without what tossers add at its end (SEEN-BY, PATH, Via),
// without the AREA line and without the INTL, FMPT and TOPT lines a JAM base
// keeps in its address fields (the header's addresses are compared apart).
std::string TextUpToOrigin(std::string text) {
  if (text.starts_with("AREA:")) text.erase(0, text.find('\r') + 1);
  for (const char* kept : {"\x01INTL ", "\x01" "FMPT ", "\x01TOPT "})
    for (size_t at = text.find(kept); at != std::string::npos; at = text.find(kept))
      text.erase(at, text.find('\r', at) + 1 - at);
  size_t end = text.size();
  for (const char* added : {"SEEN-BY:", "\x01PATH:", "\x01Via"}) end = std::min(end, text.find(added));
  return text.substr(0, end);
}

class CrashmailBase : public ::testing::Test, public TTossProfile {
protected:
  void SetUp() override {
    for (const char* program : {"/usr/bin/crashwrite", "/usr/bin/crashmail", "/usr/bin/crashmaint"})
      if (!HavePeer(program, "crashmail")) GTEST_SKIP() << program << " is not installed (Debian package crashmail)";
    hub_ = Dir.Path() / "hub";
    for (const char* sub : {"in", "outb", "tmp", "pkt", "jam", "msg", "written"}) fs::create_directories(hub_ / sub);
  }

  void WritePrefs(const std::string& areas) {
    const std::string D = hub_.string();
    std::ofstream(hub_ / "prefs") << "SYSOP \"Test Sysop\"\nLOGFILE \"" + D + "/crashmail.log\"\nLOGLEVEL 6\n"
                                     "DUPEFILE \"" + D + "/dupes\" 200\nDUPEMODE BAD\n"
                                     "INBOUND \"" + D + "/in\"\nOUTBOUND \"" + D + "/outb\"\n"
                                     "TEMPDIR \"" + D + "/tmp\"\nCREATEPKTDIR \"" + D + "/tmp\"\n"
                                     "PACKETDIR \"" + D + "/pkt\"\nAKA 2:5020/1042\nDOMAIN \"fidonet\"\n"
                                     "NODE 2:5020/1042.3 \"\" \"\"\nNODE 2:5020/1042.7 \"\" \"\"\n"
                                     "AREA \"BAD\" 2:5020/1042 MSG \"" + D + "/msg/bad\"\n" + areas;
  }

  void Crashmail(const std::string& mode) {
    TProcessResult r = RunProcess({"/usr/bin/crashmail", "SETTINGS", (hub_ / "prefs").string(), mode});
    ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
  }

  // One packet from 2:5020/1042.3, remembered by subject and put in the
  // hub's inbound. crashwrite numbers its MSGIDs by the packets already in
  // its directory, so all are written into one.
  void Crashwrite(const std::string& subject, const std::string& body, std::vector<std::string> args) {
    const fs::path out = hub_ / "written";
    const fs::path text = hub_ / "body.txt";
    std::ofstream(text, std::ios::binary | std::ios::trunc) << body;
    std::vector<std::string> argv{"/usr/bin/crashwrite", "DIR", out.string(), "TEXT", text.string(),
                                  "PKTFROMADDR", "2:5020/1042.3", "PKTTOADDR", "2:5020/1042",
                                  "FROMADDR", "2:5020/1042.3", "SUBJECT", subject};
    argv.insert(argv.end(), args.begin(), args.end());
    TProcessResult r = RunProcess(argv);
    ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
    for (const auto& entry : fs::directory_iterator(out)) {
      if (entry.path().extension() != ".pkt" || seen_.contains(entry.path())) continue;
      seen_.insert(entry.path());
      TMailPacket packet(entry.path());
      ASSERT_NE(packet.NextMessage(), nullptr);
      TMail mail(*packet.CurrentMessage(), packet.GetMessageHeader());
      sent_[subject] = {packet.GetMessageHeader(), std::string(mail.DateField().substr(0, 19)),
                        std::string(mail.Text())};
      // crashmail takes packets named by eight hexadecimal digits.
      char name[16];
      std::snprintf(name, sizeof name, "%08x.pkt", ++packets_);
      fs::copy_file(entry.path(), hub_ / "in" / name);
    }
  }

  TBaseImportCounts Import(TBaseReader& reader, const std::string& area, bool echo) {
    TBaseImportConfig config{.AreaTag = area, .Echomail = echo, .SysopNames = Config.SysopNames};
    return ImportBase(reader, *Areas.FindByName(area), config);
  }

  // Every stored message of `area` against the packet of its subject.
  void ExpectAsSent(const std::string& area, size_t count) {
    auto stored = Messages(area);
    ASSERT_EQ(stored.size(), count);
    for (const auto& mail : stored) {
      const std::string subject = mail->Header.Subject.Str();
      SCOPED_TRACE(area + ": " + subject);
      ASSERT_TRUE(sent_.contains(subject));
      const TSent& sent = sent_.at(subject);
      EXPECT_EQ(mail->Header.FromName, sent.Header.FromName);
      EXPECT_EQ(mail->Header.ToName, sent.Header.ToName);
      EXPECT_EQ(mail->Header.OrigAddr, sent.Header.OrigAddr);
      EXPECT_EQ(mail->Header.DestAddr, sent.Header.DestAddr);
      EXPECT_EQ(mail->Header.AreaTag.Str(), area);
      EXPECT_EQ(std::string(mail->DateField().substr(0, 19)), sent.Date);
      EXPECT_EQ(TextUpToOrigin(std::string(mail->Text())), TextUpToOrigin(sent.Text));
      EXPECT_EQ(mail->IsEchomail(), area != "NETMAIL");
      EXPECT_NE(mail->Header.MsgIdKey, 0u);
      EXPECT_EQ(mail->Header.Charset, mail->CharsetFromKludges());
      EXPECT_EQ(mail->Header.Has(MailStatus::ToUser), mail->Header.ToName.Str() == "Test Point");
    }
  }

  fs::path hub_;
  std::map<std::string, TSent> sent_;
  std::set<fs::path> seen_;
  unsigned packets_ = 0;
};

TEST_F(CrashmailBase, JamAndMsgBasesCrashmailTossedImportFieldForFieldAndOnce) {
  const std::string D = hub_.string();
  WritePrefs("NETMAIL \"NETMAIL\" 2:5020/1042 JAM \"" + D + "/jam/netmail\"\n"
             "AREA \"FIDO.TEST\" 2:5020/1042 JAM \"" + D + "/jam/fido.test\"\nEXPORT 2:5020/1042.3\n"
             "AREA \"FIDO.MSG\" 2:5020/1042 MSG \"" + D + "/msg/fido.msg\"\nEXPORT 2:5020/1042.3\n");
  for (int i = 1; i <= 5; ++i)
    Crashwrite("jam echo " + std::to_string(i), "Line one of " + std::to_string(i) + "\nsecond line\n",
               {"FROMNAME", "Ann Poster", "TONAME", i == 2 ? "Test Point" : "All", "AREA", "FIDO.TEST", "ORIGIN",
                "Loop"});
  Crashwrite("cyrillic", "\x01" "CHRS: CP866 2\n\x8f\xe0\xa8\xa2\xa5\xe2\n",
             {"FROMNAME", "Ivan Poster", "TONAME", "All", "AREA", "FIDO.TEST", "ORIGIN", "Loop"});
  for (int i = 1; i <= 3; ++i)
    Crashwrite("msg echo " + std::to_string(i), "Stored as a file\n",
               {"FROMNAME", "Bob Poster", "TONAME", "All", "AREA", "FIDO.MSG", "ORIGIN", "Loop"});
  Crashwrite("netmail", "Private words\n",
             {"FROMNAME", "Ann Poster", "TONAME", "Test Point", "TOADDR", "2:5020/1042"});
  ASSERT_NO_FATAL_FAILURE(Crashmail("TOSS"));
  ASSERT_FALSE(fs::exists(hub_ / "msg" / "bad")) << ReadFileText(hub_ / "crashmail.log");

  AddEcho("FIDO.TEST");
  AddEcho("FIDO.MSG");
  auto ignoreNothing = [](const std::string& what, const std::string& why) { ADD_FAILURE() << what << ": " << why; };
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first import" : "second import");
    TJamReader jam(hub_ / "jam" / "fido.test", "Test Point", ignoreNothing);
    TMsgDirReader msg(hub_ / "msg" / "fido.msg", ignoreNothing);
    TJamReader net(hub_ / "jam" / "netmail", "Test Point", ignoreNothing);
    const TBaseImportCounts a = Import(jam, "FIDO.TEST", true);
    const TBaseImportCounts b = Import(msg, "FIDO.MSG", true);
    const TBaseImportCounts c = Import(net, "NETMAIL", false);
    EXPECT_EQ(a.Read, 6u);
    EXPECT_EQ(b.Read, 3u);
    EXPECT_EQ(c.Read, 1u);
    EXPECT_EQ(a.Stored + b.Stored + c.Stored, run == 0 ? 10u : 0u);
  }
  ExpectAsSent("FIDO.TEST", 6);
  ExpectAsSent("FIDO.MSG", 3);
  ExpectAsSent("NETMAIL", 1);
}

TEST_F(CrashmailBase, UnsentMailExportedToJamIsWhatCrashmailScansOut) {
  // crashmail 1.7 scans one local message of a JAM base per run (its own
  // bases too: after marking the first one sent it fails to read the
  // rest), so each area holds one.
  const std::vector<std::string> tags = {"FIDO.ONE", "FIDO.TWO", "FIDO.THREE"};
  std::map<std::string, std::string> written;  // subject -> text
  for (size_t i = 0; i < tags.size(); ++i) {
    TArea& area = AddEcho(tags[i]);
    THBMail b;
    b.TargetArea = TTargetArea{tags[i], true};
    b.OrigAddr = {2, 5020, 1042, 7};
    // crashmail 1.7 cannot read a JAM message whose subfields take more
    // than 128 bytes (its own neither): the header stays short.
    b.FromName = u"Point";
    b.ToName = u"All";
    b.Subject = u"out " + Utf8ToUtf16(std::to_string(i + 1));
    b.Lines = {u"Exported line " + Utf8ToUtf16(std::to_string(i + 1))};
    b.OriginText = u"Loop Point";
    b.Status = MailStatus::Unsent | MailStatus::Own;
    b.WithOrigin = b.WithTear = true;
    b.WithSeenBy = false;
    std::unique_ptr<TMail> mail = b.Build();
    written[Utf16ToUtf8(b.Subject)] = std::string(mail->Text());
    TAreaLockGuard lock(area, true);
    area.AddMessage(std::move(mail));
    ASSERT_TRUE(area.Flush(false));
  }
  std::string areas;
  for (const std::string& tag : tags) {
    const fs::path base = hub_ / "jam" / AsciiLower(tag);
    TJamWriter writer(base);
    for (const auto& mail : Messages(tag)) writer.Add(*mail);
    writer.Finish();
    areas += "AREA \"" + tag + "\" 2:5020/1042 JAM \"" + base.string() + "\"\nEXPORT 2:5020/1042.3\n";
  }
  WritePrefs(areas);
  // Our import reads the bases back whole.
  auto readBack = [&](const std::string& tag) {
    TJamReader reader(hub_ / "jam" / AsciiLower(tag), "", [](const std::string& what, const std::string& why) {
      ADD_FAILURE() << what << ": " << why;
    });
    TImportedMessage back;
    EXPECT_TRUE(reader.Next(back)) << tag;
    EXPECT_FALSE(reader.Next(back)) << tag;
    return back;
  };
  for (const std::string& tag : tags) {
    const TImportedMessage back = readBack(tag);
    ASSERT_TRUE(written.contains(back.Subject)) << back.Subject;
    EXPECT_EQ("AREA:" + tag + "\r" + back.Text, written[back.Subject]);
    EXPECT_TRUE(back.Local && !back.Sent) << tag;
  }
  // crashmaint packs each base without complaint (dropping, as with its own
  // bases, the FTS kludge subfields), and our import still reads them.
  TProcessResult maint =
      RunProcess({"/usr/bin/crashmaint", "SETTINGS", (hub_ / "prefs").string(), "MAINT", "PACK", "VERBOSE"});
  EXPECT_EQ(maint.Status, 0) << maint.Out << maint.Err;
  EXPECT_EQ(maint.Out.find("Failed"), std::string::npos) << maint.Out;
  for (const std::string& tag : tags) EXPECT_TRUE(written.contains(readBack(tag).Subject)) << tag;
  ASSERT_NO_FATAL_FAILURE(Crashmail("SCAN"));

  std::map<std::string, std::string> scanned;
  // crashmail leaves the packet in its packet directory and names it in a flow file.
  for (const auto& entry : fs::recursive_directory_iterator(hub_ / "pkt")) {
    if (!entry.is_regular_file()) continue;
    TMailPacket packet(entry.path());
    while (const std::string* message = packet.NextMessage()) {
      TMail mail(*message, packet.GetMessageHeader());
      EXPECT_EQ(mail.Header.FromName.Str(), "Point");
      EXPECT_EQ(mail.Header.OrigAddr, (TFidoAddr{2, 5020, 1042, 7}));
      scanned[mail.Header.Subject.Str()] = std::string(mail.Text());
    }
  }
  ASSERT_EQ(scanned.size(), written.size()) << ReadFileText(hub_ / "crashmail.log");
  // crashmail's scan passes on MSGID and REPLY but drops the kludges a JAM
  // base keeps as FTS kludge subfields (CHRS, TZUTC), of its own bases too.
  auto passedOn = [](const std::string& text) {
    const std::string upToOrigin = TextUpToOrigin(text);
    std::string kept;
    for (const TMessageLine& line : SplitCrLines(upToOrigin))
      if (!line.Text.starts_with('\x01') || line.Text.starts_with("\x01MSGID:") || line.Text.starts_with("\x01REPLY:"))
        kept += std::string(line.Text) + "\r";
    return kept;
  };
  for (const auto& [subject, text] : written) {
    SCOPED_TRACE(subject);
    ASSERT_TRUE(scanned.contains(subject));
    EXPECT_EQ(passedOn(scanned[subject]), passedOn(text));
  }
}

}  // namespace

// The import from inbound to message base: where messages go, what stays in
// the inbound when something fails, and that an interrupted or failed import
// is finished later without losing or doubling a message.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "FileText.h"
#include "tosser/DupeTwin.h"
#include "tosser/InboundFiles.h"
#include "tosser/PackerArchives.h"
#include "tosser/TossFixture.h"
#include "tosser/TossJournal.h"

namespace {

using namespace tosstest;
namespace fs = std::filesystem;

// The fixture joins gtest's Test with TTossProfile, so every test calls the profile's members
// (AddEcho, WritePacket, Toss, View, Areas, Dupes) without qualification and starts from its own
// fresh profile.
class TossRun : public ::testing::Test, public TTossProfile {};

// The packet carries the tags "echo.one" and "Echo.One" for ECHO.ONE, which must both land there
// in packet order (Subject 1, then Subject 3). The tag match therefore ignores case.
TEST_F(TossRun, EchomailAndNetmailLandInTheirAreasAndThePacketGoesToTheBackup) {
  AddEcho("ECHO.ONE");
  AddEcho("ECHO.TWO");
  TPackedMsg net = Netmail("Test Point", 1);
  net.Attribute = 0x0010;
  WritePacket("0001.pkt", {Echo("echo.one", 1), Echo("ECHO.TWO", 2), net, Echo("Echo.One", 3)});
  auto run = Toss();

  auto one = Messages("ECHO.ONE");
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0]->Header.Subject.Str(), "Subject 1");
  EXPECT_EQ(one[1]->Header.Subject.Str(), "Subject 3");
  // Messages stored by an import carry both the Imported and the Unread flag.
  EXPECT_TRUE(one[0]->Header.Has(MailStatus::Imported | MailStatus::Unread));
  EXPECT_NE(one[0]->Text().find("Hello all\r"), std::string::npos);
  EXPECT_EQ(CountIn("ECHO.TWO"), 1u);
  auto netmail = Messages("NETMAIL");
  ASSERT_EQ(netmail.size(), 1u);
  EXPECT_TRUE(netmail[0]->Header.Has(MailStatus::FileAttached | MailStatus::ToUser));
  EXPECT_EQ(AddrToStr(netmail[0]->Header.OrigAddr), "2:5020/1");
  EXPECT_EQ(AddrToStr(netmail[0]->Header.DestAddr), "2:5020/1042.7");
  // Only the netmail is listed for the sysop, as "area: sender(address) \"subject\"".
  ASSERT_EQ(View.ToSysop.size(), 1u);
  EXPECT_EQ(View.ToSysop[0], "NETMAIL: Ann Sender(2:5020/1) \"Netmail 1\"");

  // After a clean run the inbound holds nothing but its Backup subdirectory, and the packet sits
  // there under its own name.
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup"}));
  EXPECT_EQ(FilesIn(Backup()), (std::vector<std::string>{"0001.pkt"}));
  EXPECT_TRUE(View.HasLine("4 Nachrichten aus 1 Paket einsortiert."));
  EXPECT_TRUE(View.HasLine("Paket 0001.pkt wurde ins Backupverzeichnis verschoben."));
  // Read and Written are both 4, and the ring holds one key per stored message, the netmail
  // included.
  EXPECT_EQ(run->Counters().Written, 4);
  EXPECT_EQ(run->Counters().Read, 4);
  EXPECT_EQ(Dupes->Count(), 4u);
  EXPECT_TRUE(run->Succeeded());
  // Report lines carry the date and time prefix "yyyy-mm-dd hh:mm:ss  ".
  EXPECT_EQ(View.Lines.front().substr(19, 2), "  ");

  // The run also writes one report message into REPORT. Its text must contain no line beginning
  // with "--- ".
  auto report = Messages("REPORT");
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0]->Header.FromName.Str(), "Integrierter Tosser");
  EXPECT_EQ(report[0]->Header.Subject.Str(), "Nachrichtenimport");
  EXPECT_NE(report[0]->Text().find("Import beendet"), std::string::npos);
  EXPECT_EQ(report[0]->Text().find("\r--- "), std::string::npos);
}

// With ReportImport off, exactly three view lines appear and no REPORT area is created.
TEST_F(TossRun, AnEmptyInboundReportsBeginTotalsAndEnd) {
  Config.ReportImport = false;
  Toss();
  ASSERT_EQ(View.Lines.size(), 3u);
  EXPECT_TRUE(View.HasLine("Beginne Import"));
  EXPECT_TRUE(View.HasLine("0 Nachrichten aus 0 Paketen einsortiert."));
  EXPECT_TRUE(View.HasLine("Import beendet"));
  EXPECT_TRUE(View.Finished);
  EXPECT_EQ(Areas.FindByName("REPORT"), nullptr);
}

// Each case builds its own TTossProfile p, so areas, ring and inbound do not carry over between
// cases. The packet holds ECHO 1 twice plus ECHO 9, which the ring already knows. ToDupes
// therefore gives 1 in ECHO and 2 in DUPES, Delete gives 1 and 0, and Keep gives 3 and 0. In every
// case the packet still goes to the backup.
TEST_F(TossRun, DuplicatesFollowTheDupesSetting) {
  struct TCase {
    TDupeAction Dupes;
    size_t InEcho, InDupes;
  };
  for (TCase c : {TCase{TDupeAction::ToDupes, 1, 2}, TCase{TDupeAction::Delete, 1, 0},
                  TCase{TDupeAction::Keep, 3, 0}}) {
    TTossProfile p;
    p.AddEcho("ECHO");
    p.Config.Dupes = c.Dupes;
    p.Config.ReportImport = false;
    // Once within the packet, once against the ring of an earlier import.
    TMailHeader header;
    header.OrigAddr = {2, 5020, 1042, 3};
    // The known message is built from the bytes of Echo("ECHO", 9) with an origin address.
    // ParseIds runs before CheckAndAdd, so the ring records its key ahead of the toss.
    TMail known(PackedBytes(Echo("ECHO", 9)), header);
    known.ParseIds();
    p.Dupes->CheckAndAdd(known);
    p.WritePacket("a.pkt", {Echo("ECHO", 1), Echo("ECHO", 1), Echo("ECHO", 9)});
    p.Toss();
    // The enum is streamed as an int, so a failing assertion names the case it belongs to.
    EXPECT_EQ(p.CountIn("ECHO"), c.InEcho) << static_cast<int>(c.Dupes);
    EXPECT_EQ(p.CountIn("DUPES"), c.InDupes) << static_cast<int>(c.Dupes);
    EXPECT_EQ(p.FilesIn(p.Backup()), (std::vector<std::string>{"a.pkt"}));
  }
}

// Messages with equal first dupe keys, in one packet and against the ring of
// an earlier import, are told apart by their second keys.
TEST_F(TossRun, UniqueMessagesWithTheDupeKeyOfAnotherAreStoredInTheirArea) {
  // First toss: first and its twin are both stored, which makes 2. Second toss: the "Third text"
  // twin is new, making 3, while first itself is a true repeat and goes to DUPES.
  AddEcho("ECHO");
  const TFidoAddr origin{2, 5020, 1042, 3};
  const TPackedMsg first = Echo("ECHO", 1);
  WritePacket("a.pkt", {first, dupetest::CollidingTwin(first, "Hello all\r", "Other text\r", origin)});
  Toss();
  WritePacket("b.pkt", {dupetest::CollidingTwin(first, "Hello all\r", "Third text\r", origin), first});
  Toss();
  auto stored = Messages("ECHO");
  ASSERT_EQ(stored.size(), 3u);
  // Every stored message must share the first key, which proves the twins really collide on it.
  for (const auto& m : stored) EXPECT_EQ(TDupeChecker::DupeKey(*m).Key, TDupeChecker::DupeKey(*stored[0]).Key);
  EXPECT_EQ(CountIn("DUPES"), 1u);
}

// BAD and DUPES are removed from the list before the toss. The unknown tag must still reach BAD
// and the repeated ECHO 2 must reach DUPES, each in a freshly created area, with BAD typed
// Badmail.
TEST_F(TossRun, MissingBadAndDupesAreasAreCreated) {
  Areas.Delete(Areas.IndexOfName(u"BAD"));
  Areas.Delete(Areas.IndexOfName(u"DUPES"));
  AddEcho("ECHO");
  WritePacket("a.pkt", {Echo("UNKNOWN", 1), Echo("ECHO", 2), Echo("ECHO", 2)});
  Toss();
  ASSERT_NE(Areas.FindByName("BAD"), nullptr);
  EXPECT_EQ(Areas.FindByName("BAD")->Type(), AreaType::Badmail);
  EXPECT_EQ(CountIn("BAD"), 1u);
  ASSERT_NE(Areas.FindByName("DUPES"), nullptr);
  EXPECT_EQ(CountIn("DUPES"), 1u);
  EXPECT_EQ(CountIn("ECHO"), 1u);
}

TEST_F(TossRun, NewAreasOnlyForPacketsFromAnUplinkAskedWithZoneZeroWhenThePacketNamesNone) {
  std::vector<TFidoAddr> asked;
  // The lookup records every address it is asked about. It answers uplink 0 for a node and -1 for
  // a point.
  FindUplink = [&](const TFidoAddr& a) {
    asked.push_back(a);
    return a.Point == 0 ? 0 : -1;
  };
  struct TCase {
    uint16_t Zone;
    uint16_t Point;
    TNewAreaAction OnNewArea;
    bool Created;
  };
  constexpr TNewAreaAction Create = TNewAreaAction::Create, ToBad = TNewAreaAction::ToBad;
  int n = 0;
  // Case traces. Zone 2 and zone 0 nodes get new areas. The point (Point 5) is answered -1, so its
  // message goes to BAD. ToBad sends the message to BAD without asking at all. That gives 2
  // messages in BAD and 3 questions.
  for (TCase c : {TCase{2, 0, Create, true}, TCase{0, 0, Create, true}, TCase{2, 5, Create, false},
                  TCase{2, 0, ToBad, false}}) {
    Config.OnNewArea = c.OnNewArea;
    TPacketHeader h = SamplePacketHeader();
    h.OrigZone = c.Zone;
    h.OrigPoint = c.Point;
    // Each case gets its own tag through ++n, so an area made in one case cannot satisfy another.
    // The name p.pkt can be reused because each toss moves it to the backup.
    const std::string tag = "NEW.AREA" + std::to_string(++n);
    WritePacket("p.pkt", {Echo(tag, n)}, h);
    Toss();
    TArea* area = Areas.FindByName(tag);
    EXPECT_EQ(area != nullptr, c.Created) << tag;
    if (area != nullptr) {
      // A created area takes the uplink index the lookup returned, and becomes an echomail area
      // holding its one message.
      EXPECT_EQ(area->Settings().Uplink, 0);
      EXPECT_EQ(area->Type(), AreaType::Echomail);
      EXPECT_EQ(CountIn(tag), 1u);
    }
  }
  EXPECT_EQ(CountIn("BAD"), 2u);
  ASSERT_EQ(asked.size(), 3u);
  // The first question carries the sample header's origin. The zone-zero case is asked with zone 0
  // as it stands, not with a substituted zone.
  EXPECT_EQ(AddrToStr(asked[0]), "2:5020/1042");
  EXPECT_EQ(asked[1].Zone, 0);
}

TEST_F(TossRun, AreaTagsBecomeSafeFileNamesThatNoOtherAreaShares) {
  FindUplink = [](const TFidoAddr&) { return 0; };
  // The tags contain a parent-directory path, a colon, a dot and a leading dash.
  WritePacket("p.pkt", {Echo("../../ETC", 1), Echo("A:B", 2), Echo("A.B", 3), Echo("-RF", 4)});
  Toss();
  // The set's insert returns false for a repeated path, which catches two tags mapped to one base.
  // "A:B" and "A.B" must not collide.
  std::set<fs::path> bases;
  for (const char* tag : {"../../ETC", "A:B", "A.B", "-RF"}) {
    TArea* area = Areas.FindByName(tag);
    ASSERT_NE(area, nullptr) << tag;
    EXPECT_EQ(area->BasePath().parent_path(), Base) << tag;
    EXPECT_NE(area->BasePath().filename().string().front(), '-') << tag;
    EXPECT_TRUE(bases.insert(area->BasePath()).second) << tag;
    EXPECT_EQ(CountIn(tag), 1u) << tag;
  }
  // No file may appear in the test directory beside base, the registration file and the inbound,
  // so no tag escaped the base directory.
  EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"base", "harbinet.reg", "in"}));
}

TEST_F(TossRun, PersonalMailIsFlaggedAndListedOncePerMatchingName) {
  // The two names differ only in case. "test point" matches both, so the one message is listed and
  // counted twice. "Someone Else" is neither flagged nor listed.
  Config.SysopNames = {"Test Point", "TEST POINT"};
  WritePacket("p.pkt", {Netmail("test point", 1), Netmail("Someone Else", 2)});
  auto run = Toss();
  auto net = Messages("NETMAIL");
  ASSERT_EQ(net.size(), 2u);
  EXPECT_TRUE(net[0]->Header.Has(MailStatus::ToUser));
  EXPECT_FALSE(net[1]->Header.Has(MailStatus::ToUser));
  EXPECT_EQ(View.ToSysop.size(), 2u);
  EXPECT_EQ(run->Counters().ToSysop, 2);
}

// An area list in a netmail counts only from a caller that proved the
// uplink's password: the same kind of netmail from the unprotected inbound
// is stored, marked, and never handed to the area manager.
TEST_F(TossRun, MailWithoutAPasswordIsNeverTakenAsAnAreaList) {
  // The step counts each call and declines every list by returning nullopt, so only being asked is
  // observed.
  struct TCountingStep : TArealistStep {
    int Asked = 0;
    std::optional<TArealistImport> TryImport(const TMail&, TAreaListOwner&) override {
      ++Asked;
      return std::nullopt;
    }
  } step;
  // The protected round runs first and the unprotected second. View is reset each round, and Run
  // gets an empty stop token.
  for (const bool unprotected : {false, true}) {
    Config.FromUnprotected = unprotected;
    // Different serials keep the second netmail from being dropped as a duplicate of the first.
    WritePacket("p.pkt", {Netmail("Test Point", unprotected ? 2 : 1)});
    TTossContext context = Context();
    context.Arealists = &step;
    View = TRecordingView();
    TTossRun(Config, context, View).Run({});
  }
  // Only the protected netmail reached the step, yet both are stored, and only the second is
  // marked Unprotected.
  EXPECT_EQ(step.Asked, 1);
  const auto net = Messages("NETMAIL");
  ASSERT_EQ(net.size(), 2u);
  EXPECT_FALSE(net[0]->Header.Has(MailStatus::Unprotected));
  EXPECT_TRUE(net[1]->Header.Has(MailStatus::Unprotected));
}

TEST(InboundNames, BundlesByDayInAnyCaseAndPacketsByExtension) {
  // A bundle name needs a nonempty stem and an extension of a two-letter day in any case plus
  // exactly one digit. "a.Su1" maps to 6.
  for (const char* name : {"x.mo0", "X.MO1", "0000abcd.Su9", "a.tU5", "b.WE0", "c.th3", "d.fr7", "e.SA2"})
    EXPECT_GE(BundleDay(name), 0) << name;
  for (const char* name : {"x.mox", "x.mo", "x.mo12", "x.pkt", "mo0", ".mo0", "x.xx1"}) EXPECT_EQ(BundleDay(name), -1) << name;
  EXPECT_EQ(BundleDay("a.Su1"), 6);
  // A packet name needs a three-letter extension beginning with "pk" in any case. "a.pk" and
  // "a.pktx" fail on length.
  for (const char* name : {"a.pkt", "A.PKT", "b.Pk1", "c.pkx"}) EXPECT_TRUE(IsPacketName(name)) << name;
  for (const char* name : {"a.pk", "a.pktx", "pkt", "a.kpt"}) EXPECT_FALSE(IsPacketName(name)) << name;
}

TEST_F(TossRun, BundlesInAnyCaseAreUnpackedPrivatelySoEqualPacketNamesBothArrive) {
  AddEcho("ECHO");
  // Both bundles contain 00000001.pkt. Both messages arriving shows each bundle is unpacked apart
  // from the other.
  for (auto [bundle, serial] : {std::pair{"0000aaaa.MO0", 1}, std::pair{"0000bbbb.su9", 2}}) {
    packertest::WriteZip(Inbound / bundle,
                         {{"00000001.pkt", PacketBytes(SamplePacketHeader(), {Echo("ECHO", serial)})},
                          {"readme.txt", "not a packet"}});
  }
  WritePacket("0000.pkt", {Echo("ECHO", 3)});
  Toss();
  auto echo = Messages("ECHO");
  ASSERT_EQ(echo.size(), 3u);
  EXPECT_EQ(echo[0]->Header.Subject.Str(), "Subject 1");
  EXPECT_EQ(echo[1]->Header.Subject.Str(), "Subject 2");
  // The backup gets the two bundles and the loose packet, but not the packets taken out of the
  // bundles.
  EXPECT_EQ(FilesIn(Backup()), (std::vector<std::string>{"0000.pkt", "0000aaaa.MO0", "0000bbbb.su9"}));
  // What was no packet is put into the inbound, without replacing anything.
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup", "readme.txt", "readme_1.txt"}));
  EXPECT_TRUE(View.HasLine("Bundle 0000aaaa.MO0 entpackt"));
}

TEST_F(TossRun, BundlesWithoutUnpackerOrThatFailToUnpackStay) {
  // x.we1 has no archive signature, so no unpacker is found. y.th2 begins with the zip signature
  // but is damaged, so unpacking fails. Both files stay in the inbound.
  WriteBytes(Inbound / "x.we1", "no archive at all");
  WriteBytes(Inbound / "y.th2", "PK\x03\x04 damaged zip");
  Toss();
  EXPECT_TRUE(View.HasLine("Kein Entpacker für Bundle x.we1!"));
  EXPECT_TRUE(View.HasLine("Bundle y.th2 konnte nicht entpackt werden!"));
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup", "x.we1", "y.th2"}));
}

// A bundle that unpacks to more than the limits allow is set aside at once,
// with nothing of it left behind, and never tried again.
TEST_F(TossRun, ABundleThatUnpacksToTooMuchIsSetAsideAndNotRetried) {
  AddEcho("ECHO");
  // The total is capped at 64 KiB with no ratio allowance. Each of the three entries unpacks to 1
  // << 20 = 1048576 zero bytes, so even the first one exceeds the cap.
  Config.UnpackLimits.MaxTotalBytes = 64 * 1024;
  Config.UnpackLimits.RatioFreeBytes = 0;
  packertest::WriteZipOfZeros(Inbound / "0000bomb.fr0", {"a.pkt", "b.pkt", "c.pkt"}, 1 << 20);
  WritePacket("good.pkt", {Echo("ECHO", 1)});
  auto run = Toss();
  // The refusal fails the run and the bundle lands in Refused/, but good.pkt is still stored.
  EXPECT_FALSE(run->Succeeded());
  EXPECT_EQ(run->LeftInInbound(), (std::vector<std::string>{"Refused/0000bomb.fr0"}));
  EXPECT_TRUE(View.HasLine("Bundle 0000bomb.fr0 entpackt zu mehr als erlaubt und wird nicht noch einmal versucht; es "
                           "liegt jetzt als Refused/0000bomb.fr0 im Inbound."));
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup", "Refused"}));
  EXPECT_EQ(FilesIn(Inbound / "Refused"), (std::vector<std::string>{"0000bomb.fr0"}));
  EXPECT_EQ(CountIn("ECHO"), 1u);
  // The second run succeeds and reports no unpack failure, so Refused is not scanned again.
  auto again = Toss();
  EXPECT_TRUE(again->Succeeded());
  EXPECT_FALSE(View.HasLine("Bundle 0000bomb.fr0 konnte nicht entpackt werden!"));
}

// Inside a bundle a damaged packet is reported and kept with the damaged
// ones of the inbound; an abort stops between the bundle's packets, and
// those not read yet go to the inbound for the next import.
TEST_F(TossRun, PacketsOfABundleAreReportedAndStopAtAnAbortLikeThoseOfTheInbound) {
  AddEcho("ECHO");
  packertest::WriteZip(Inbound / "0000aaaa.mo0",
                       {{"1.pkt", PacketBytes(SamplePacketHeader(), {Echo("ECHO", 1)})},
                        {"2.pkt", "too short"},
                        {"3.pkt", PacketBytes(SamplePacketHeader(), {Echo("ECHO", 3)})}});
  auto run = Toss();
  // 2.pkt goes into Damaged with its bytes intact, while 1.pkt and 3.pkt are stored, making 2 in
  // ECHO.
  EXPECT_TRUE(View.HasLine("Beschädigtes Paket 2.pkt liegt jetzt als Damaged/2.pkt im Inbound und wird nicht noch "
                           "einmal einsortiert."));
  ASSERT_EQ(run->Damaged().size(), 1u);
  EXPECT_EQ(run->Damaged()[0].Placed, "Damaged/2.pkt");
  EXPECT_EQ(run->Damaged()[0].Lost, u"Paketkopf ist beschädigt!");
  EXPECT_FALSE(run->Succeeded());
  EXPECT_EQ(CountIn("ECHO"), 2u);
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup", "Damaged"}));
  EXPECT_EQ(ReadFileText(Inbound / "Damaged" / "2.pkt"), "too short");
  packertest::WriteZip(Inbound / "0000bbbb.tu0", {{"4.pkt", PacketBytes(SamplePacketHeader(), {Echo("ECHO", 4)})},
                                                  {"5.pkt", PacketBytes(SamplePacketHeader(), {Echo("ECHO", 5)})}});
  // The second bundle holds 4.pkt and 5.pkt. The run's own View is replaced before the aborted run
  // is built.
  std::stop_source stop;
  View = TRecordingView();
  TTossRun aborted(Config, Context(), View);
  View.OnCaption = [&](const std::string& caption) {
    // The stop is requested while 4.pkt's caption shows. 4.pkt is still stored (ECHO reaches 3),
    // and 5.pkt is put into the inbound unread. The next toss stores it, reaching 4.
    if (caption.find("Tosse Packet 4.pkt") != std::string::npos) stop.request_stop();
  };
  aborted.Run(stop.get_token());
  EXPECT_EQ(CountIn("ECHO"), 3u);
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"5.pkt", "Backup", "Damaged"}));
  Toss();
  EXPECT_EQ(CountIn("ECHO"), 4u);
}

// A damaged packet gives its whole messages; once they are stored it is
// kept in "Damaged", which later imports neither empty nor read, under a
// name of its own, and the run names it with what it lost and fails.
TEST_F(TossRun, DamagedPacketsAreKeptApartOnceTheirWholeMessagesAreStored) {
  AddEcho("ECHO");
  // short.pkt fails at its header. cut.PKT is the two-message packet minus its last 10 bytes, so
  // only message 1 is whole.
  WriteBytes(Inbound / "short.pkt", "too short");
  const std::string bytes = PacketBytes(SamplePacketHeader(), {Echo("ECHO", 1), Echo("ECHO", 2)}, false);
  const std::string cut = bytes.substr(0, bytes.size() - 10);
  WriteBytes(Inbound / "cut.PKT", cut);
  auto run = Toss();
  EXPECT_EQ(CountIn("ECHO"), 1u);
  EXPECT_TRUE(View.HasLine("Fehler beim Einsortieren von short.pkt: Paketkopf ist beschädigt!"));
  EXPECT_TRUE(View.HasLine("WARNUNG! Paket cut.PKT hat eine unerwartete Größe und ist möglicherweise beschädigt!"));
  // firstSize is the length of the same header with message 1 alone in the same form, so it is the
  // offset where message 2 begins. Everything from there to the end of cut is counted as
  // unreadable.
  const size_t firstSize = PacketBytes(SamplePacketHeader(), {Echo("ECHO", 1)}, false).size();
  const std::u16string lost = Utf8ToUtf16(std::to_string(cut.size() - firstSize) +
                                          " Bytes nicht lesbar an 1 Stelle, die erste ab Byte " +
                                          std::to_string(firstSize) +
                                          "; das Paketende fehlt, dahinter kann Post verloren sein");
  EXPECT_TRUE(View.HasLine("WARNUNG! Paket cut.PKT ist beschädigt: " + Utf16ToUtf8(lost)));
  EXPECT_FALSE(run->Succeeded());
  // Damaged packets are not counted as left in the inbound, and none of them reaches the backup.
  EXPECT_TRUE(run->LeftInInbound().empty());
  ASSERT_EQ(run->Damaged().size(), 2u);
  EXPECT_EQ(run->Damaged()[0].Name, "cut.PKT");
  EXPECT_EQ(run->Damaged()[0].Placed, "Damaged/cut.PKT");
  EXPECT_EQ(run->Damaged()[0].Lost, lost);
  EXPECT_EQ(run->Damaged()[1].Placed, "Damaged/short.pkt");
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup", "Damaged"}));
  EXPECT_TRUE(FilesIn(Backup()).empty());

  // The next import keeps them, and a damaged packet of the same name gets one of its own.
  WriteBytes(Inbound / "cut.PKT", cut);
  auto again = Toss();
  EXPECT_EQ(CountIn("ECHO"), 1u);  // the message is a duplicate now
  ASSERT_EQ(again->Damaged().size(), 1u);
  EXPECT_EQ(again->Damaged()[0].Placed, "Damaged/cut_1.PKT");
  EXPECT_EQ(FilesIn(Inbound / "Damaged"), (std::vector<std::string>{"cut.PKT", "cut_1.PKT", "short.pkt"}));
  EXPECT_EQ(ReadFileText(Inbound / "Damaged" / "cut.PKT"), cut);
  // A third run succeeds and leaves Damaged as it was, neither read nor emptied.
  EXPECT_TRUE(Toss()->Succeeded());
  EXPECT_EQ(FilesIn(Inbound / "Damaged"), (std::vector<std::string>{"cut.PKT", "cut_1.PKT", "short.pkt"}));
}

TEST_F(TossRun, AnAbortedImportLeavesUnreadFilesAndStillReports) {
  AddEcho("ECHO");
  WritePacket("a.pkt", {Echo("ECHO", 1)});
  std::stop_source stop;
  // The stop is requested before Run, so nothing is read. The packet stays, yet the abort line,
  // the end line and the report still appear.
  stop.request_stop();
  Toss(stop.get_token());
  EXPECT_TRUE(View.HasLine("Import wurde vom Benutzer abgebrochen!"));
  EXPECT_TRUE(View.HasLine("Import beendet"));
  EXPECT_EQ(CountIn("ECHO"), 0u);
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup", "a.pkt"}));
  EXPECT_EQ(CountIn("REPORT"), 1u);
}

TEST_F(TossRun, TheOldBackupIsEmptiedOnlyAfterTheNewMailIsStored) {
  AddEcho("ECHO");
  fs::create_directories(Backup());
  WriteBytes(Backup() / "old.pkt", "previous import");
  WritePacket("new.pkt", {Echo("ECHO", 1)});
  std::vector<std::string> backupWhileStoring;
  TRecordingView view;
  // The hook snapshots the backup at the moment ECHO is stored. old.pkt is still there then, and
  // afterwards only new.pkt remains.
  view.OnAreaStored = [&](TArea& area) {
    if (area.Name() == "ECHO") backupWhileStoring = FilesIn(Backup());
  };
  TTossRun run(Config, Context(), view);
  run.Run({});
  EXPECT_EQ(backupWhileStoring, (std::vector<std::string>{"old.pkt"}));
  EXPECT_EQ(FilesIn(Backup()), (std::vector<std::string>{"new.pkt"}));
}

TEST_F(TossRun, AFailedStoreKeepsTheFilesAndTheNextImportStoresEachMessageOnce) {
  TArea& good = AddEcho("GOOD");
  TArea& broken = AddEcho("BROKEN");
  // The body file cannot be created while a directory stands in its place.
  fs::create_directories(broken.FilePath(".PackedBody"));
  // mixed.pkt needs both areas. clean.pkt needs only GOOD, so it can finish and go to the backup.
  WritePacket("mixed.pkt", {Echo("GOOD", 1), Echo("BROKEN", 2)});
  WritePacket("clean.pkt", {Echo("GOOD", 3)});
  auto first = Toss();
  EXPECT_FALSE(first->Succeeded());
  EXPECT_EQ(first->LeftInInbound(), (std::vector<std::string>{"mixed.pkt"}));
  // GOOD holds 1 and 3. mixed.pkt stays and a journal is written into the base.
  EXPECT_EQ(CountIn("GOOD"), 2u);
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup", "mixed.pkt"}));
  EXPECT_TRUE(fs::exists(Base / std::string(TossJournalName)));
  EXPECT_EQ(FilesIn(Backup()), (std::vector<std::string>{"clean.pkt"}));
  EXPECT_TRUE(View.HasLine("Fehler beim Schreiben in die Area BROKEN!"));
  // Keys of stored messages are kept, keys of the unstored one are not.
  EXPECT_TRUE(Dupes->IsKnown(TDupeChecker::DupeKey(*Messages("GOOD")[0])));
  // The ring holds the two stored GOOD keys. BROKEN keeps nothing queued after the failure.
  EXPECT_EQ(Dupes->Count(), 2u);
  EXPECT_EQ(broken.QueuedCount(), 0u);

  // With the blocking directory gone, mixed.pkt is read again. GOOD 1 is already in the ring, yet
  // it lands neither twice in GOOD nor in DUPES, and BROKEN gets its message.
  fs::remove_all(broken.FilePath(".PackedBody"));
  auto second = Toss();
  EXPECT_TRUE(second->Succeeded());
  EXPECT_EQ(CountIn("GOOD"), 2u);
  EXPECT_EQ(CountIn("BROKEN"), 1u);
  EXPECT_EQ(CountIn("DUPES"), 0u);
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup"}));
  EXPECT_EQ(Dupes->Count(), 3u);
  (void)good;
}

// A disk that fills while storing: the report counts only the messages
// that reached the area, and the packet stays for the next import.
TEST_F(TossRun, TheCountsNameOnlyWhatAFullDiskLetThrough) {
  AddEcho("ECHO");
  std::vector<TPackedMsg> msgs;
  // Seed 7 makes the 12 bodies of 3000 letters repeatable and different from each other. Together
  // they come to about 36 KB, far above the 20000-byte file limit.
  std::mt19937 random(7);
  for (int i = 1; i <= 12; ++i) {
    std::string body;
    for (int c = 0; c < 3000; ++c) body += static_cast<char>('a' + random() % 26);
    msgs.push_back(Echo("ECHO", i, body + "\r"));
  }
  WritePacket("big.pkt", msgs);
  const fs::path counts = Dir.Path() / "counts";
  // The limit is set only in the forked child, so the parent's later toss writes without it.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Files may grow to 20 KB: the packet is read, the area's body file fills.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{20000, 20000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TRecordingView view;
    TTossRun run(Config, Context(), view);
    run.Run({});
    std::ofstream(counts) << run.Counters().Written << " " << run.Succeeded() << " "
                          << view.HasLine("Fehler beim Schreiben in die Area ECHO!");
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The -1 defaults survive if the child never wrote the counts file, so the checks then fail.
  int written = -1, succeeded = -1, storeError = -1;
  std::ifstream(counts) >> written >> succeeded >> storeError;
  const int stored = static_cast<int>(CountIn("ECHO"));
  EXPECT_GT(stored, 0);
  EXPECT_LT(stored, 12);
  // Written must equal what actually reached ECHO, somewhere strictly between 0 and 12.
  EXPECT_EQ(written, stored);
  EXPECT_EQ(succeeded, 0);
  EXPECT_EQ(storeError, 1);
  EXPECT_TRUE(fs::exists(Inbound / "big.pkt"));
  // Without the limit the next toss brings ECHO to exactly 12, with no message stored twice.
  Toss();
  EXPECT_EQ(CountIn("ECHO"), 12u);
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup"}));
}

// Storing waits for an area that another user holds only until its
// deadline; the mail stays in the inbound for the next import.
TEST_F(TossRun, AnAreaHeldBeyondTheDeadlineKeepsItsMailInTheInbound) {
  TArea& echo = AddEcho("ECHO");
  AddEcho("OTHER");
  // ECHO is locked before the toss, so storing must wait. The 50 ms deadline keeps that wait
  // short.
  Config.AreaLockDeadline = std::chrono::milliseconds(50);
  WritePacket("held.pkt", {Echo("ECHO", 1)});
  WritePacket("free.pkt", {Echo("OTHER", 2)});
  ASSERT_TRUE(echo.TryLock(false));
  auto first = Toss();
  echo.Unlock();
  EXPECT_FALSE(first->Succeeded());
  // Only held.pkt stays. free.pkt's message for OTHER is stored despite the held area.
  EXPECT_EQ(first->LeftInInbound(), (std::vector<std::string>{"held.pkt"}));
  EXPECT_TRUE(View.HasLine("Fehler beim Schreiben in die Area ECHO!"));
  EXPECT_EQ(CountIn("OTHER"), 1u);
  auto second = Toss();
  EXPECT_TRUE(second->Succeeded());
  EXPECT_EQ(CountIn("ECHO"), 1u);
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup"}));
}

TEST_F(TossRun, AnInterruptedImportIsFinishedWithoutStoringTwice) {
  AddEcho("ECHO");
  FindUplink = [](const TFidoAddr&) { return 0; };
  // The first toss stores ECHO 1, puts its repeat into DUPES, and creates FRESH through uplink 0.
  WritePacket("a.pkt", {Echo("ECHO", 1), Echo("ECHO", 1), Echo("FRESH", 2)});
  Toss();
  ASSERT_EQ(CountIn("ECHO"), 1u);
  ASSERT_EQ(CountIn("DUPES"), 1u);
  // As if killed after storing: the packet is back, the keys were not saved,
  // the journal names the counts before, and the new area is not listed.
  fs::copy_file(Backup() / "a.pkt", Inbound / "a.pkt");
  TTossJournal journal;
  // Each area is journaled with a count before of 0, so all three stored messages count as already
  // stored by the interrupted run.
  for (const char* name : {"ECHO", "DUPES", "FRESH"})
    journal.Areas.push_back({Areas.FindByName(name)->BasePath(), name, 0});
  journal.Save(Base);
  Areas.Delete(Areas.IndexOfName(u"FRESH"));
  // The new ring uses a different file and starts empty, like keys that were never saved.
  Dupes = std::make_unique<TDupeChecker>(Base / "other.dupes");
  Toss();
  EXPECT_EQ(CountIn("ECHO"), 1u);
  EXPECT_EQ(CountIn("DUPES"), 1u);
  EXPECT_EQ(CountIn("FRESH"), 1u);
  // All counts stay at one, FRESH is listed again, and the ring ends with one key per distinct
  // message, which is 2.
  EXPECT_TRUE(View.HasLine("Unterbrochener Import: 3 bereits gespeicherte Nachrichten werden nicht doppelt gespeichert."));
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup"}));
  EXPECT_EQ(Dupes->Count(), 2u);
}

TEST_F(TossRun, AFailedMoveToTheBackupIsReportedAndTheFileIsNotTossedAgain) {
  AddEcho("ECHO");
  WritePacket("a.pkt", {Echo("ECHO", 1)});
  // A directory of the packet's name in the backup cannot be replaced.
  fs::create_directories(Backup() / "a.pkt" / "x");
  Toss();
  EXPECT_TRUE(View.HasLine("a.pkt wurde nach dem Einsortieren aus dem Inbound gelöscht."));
  bool reported = false;
  // Only the start of the failure line is matched, so its ending is not fixed.
  for (const std::string& line : View.Lines) reported = reported || line.find("a.pkt konnte nicht ins Backup") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup"}));
  EXPECT_EQ(CountIn("ECHO"), 1u);

  // A file the journal names as done is moved, never tossed.
  WritePacket("b.pkt", {Echo("ECHO", 2)});
  TTossJournal journal;
  // TJournalFile::Of describes the real b.pkt in the inbound. The run therefore treats it as done,
  // moves it to the backup without storing it, and removes the journal afterwards.
  journal.Done = {*TJournalFile::Of(Inbound, "b.pkt")};
  journal.Save(Base);
  Toss();
  EXPECT_EQ(CountIn("ECHO"), 1u);
  EXPECT_TRUE(fs::is_regular_file(Backup() / "b.pkt"));
  EXPECT_FALSE(fs::exists(Base / std::string(TossJournalName)));
}

// Whatever arrives in the inbound cannot steer the recovery: a journal there
// is not read, a done entry holds only for the very file it named, and area
// paths outside the message base are not opened.
TEST_F(TossRun, TheJournalCannotBePlantedOrMisappliedFromTheInbound) {
  AddEcho("ECHO");
  // outside lies beside the base and holds an index file that must stay untouched.
  const fs::path outside = Dir.Path() / "outside";
  fs::create_directories(outside);
  WriteBytes(outside / "ECHO.PackedIndex", "not an index");

  WritePacket("planted.pkt", {Echo("ECHO", 1)});
  TTossJournal planted;
  planted.Done = {*TJournalFile::Of(Inbound, "planted.pkt")};
  // This journal is saved into the inbound, not the base. It is ignored and planted.pkt is tossed
  // normally.
  planted.Save(Inbound);

  WritePacket("reused.pkt", {Echo("ECHO", 2)});
  TTossJournal stale;
  stale.Done = {*TJournalFile::Of(Inbound, "reused.pkt")};
  // The name still matches reused.pkt but the size does not, so the entry does not apply and the
  // file is tossed.
  stale.Done[0].Size += 1;  // the file it meant was another one
  // One path points outside the base directly, the other through "..". Both are refused, which
  // gives the two lines counted below.
  stale.Areas = {{outside / "ECHO", "ECHO", 0}, {Base / ".." / "outside" / "ECHO", "ECHO", 0}};
  stale.Save(Base);

  auto run = Toss();
  EXPECT_TRUE(run->Succeeded());
  EXPECT_EQ(CountIn("ECHO"), 2u);
  EXPECT_EQ(FilesIn(Backup()), (std::vector<std::string>{"planted.pkt", "reused.pkt"}));
  EXPECT_EQ(FilesIn(outside), (std::vector<std::string>{"ECHO.PackedIndex"}));
  EXPECT_EQ(ReadFileText(outside / "ECHO.PackedIndex"), "not an index");
  int refused = 0;
  for (const std::string& line : View.Lines) refused += line.find("liegt nicht in der Nachrichtenbasis") != std::string::npos;
  EXPECT_EQ(refused, 2);
  EXPECT_FALSE(fs::exists(Base / std::string(TossJournalName)));
}

// Messages are stored whenever a batch is full: every message lands once,
// and a duplicate of a message stored by an earlier batch goes to DUPES.
TEST_F(TossRun, SmallBatchesStoreEveryMessageOnceAndKnowEarlierBatchesDuplicates) {
  AddEcho("ONE");
  AddEcho("TWO");
  WritePacket("old.pkt", {Echo("ONE", 100)});
  Toss();
  // old.pkt was stored first without a batch limit. 1500 bytes then forces several batches out of
  // the 43 messages that follow.
  Config.BatchBytes = 1500;
  std::vector<TPackedMsg> msgs;
  // Odd serials go to ONE and even to TWO, 20 each. The final ONE 1 repeats a message from an
  // earlier batch.
  for (int i = 1; i <= 40; ++i) msgs.push_back(Echo(i % 2 ? "ONE" : "TWO", i));
  msgs.push_back(Echo("ONE", 1));
  WritePacket("a.pkt", msgs);
  WritePacket("b.pkt", {Echo("TWO", 2), Echo("TWO", 41)});
  auto run = Toss();
  EXPECT_TRUE(run->Succeeded());
  // ONE has 1 + 20 and TWO 20 + 41's one. DUPES gets ONE 1 and b.pkt's TWO 2. Written is 41 + 2 =
  // 43, so writes to DUPES count too.
  EXPECT_EQ(CountIn("ONE"), 21u);
  EXPECT_EQ(CountIn("TWO"), 21u);
  EXPECT_EQ(CountIn("DUPES"), 2u);
  EXPECT_EQ(run->Counters().Written, 43);
  EXPECT_TRUE(View.HasLine("Die Area ONE hat 20 Nachrichten empfangen"));
  EXPECT_EQ(FilesIn(Backup()), (std::vector<std::string>{"a.pkt", "b.pkt"}));
  // All messages of this import, from every batch, are its imported ones.
  auto one = Messages("ONE");
  // ONE 100 from the earlier import no longer carries Imported. Only this import's messages have
  // it.
  EXPECT_FALSE(one[0]->Header.Has(MailStatus::Imported));
  for (size_t i = 1; i < one.size(); ++i) EXPECT_TRUE(one[i]->Header.Has(MailStatus::Imported)) << i;
}

TEST(TossJournalText, RoundTripsAndRejectsDamage) {
  // The paths include a space, and the second done entry's name does too. Both must survive the
  // round trip.
  TTossJournal j;
  j.Areas = {{"/base/ECHO", "ECHO", 12}, {"/base/A B", "A B", 0}};
  j.Done = {{"a.pkt", 2049, 123456, 900, 1700000000123456789}, {"x y.mo0", 1, 2, 3, 4}};
  TTossJournal back = TTossJournal::Parse(j.Text());
  ASSERT_EQ(back.Areas.size(), 2u);
  EXPECT_EQ(back.Areas[1].BasePath, fs::path("/base/A B"));
  EXPECT_EQ(back.Areas[0].CountBefore, 12);
  EXPECT_EQ(back.Done, j.Done);
  // Each text must throw: empty text, a header of another version, a non-number or negative count,
  // a missing or extra tab field, a CR inside a name, a done line without its final newline, a
  // done line with too few numbers or no name, an unknown keyword, and a count beyond the field's
  // range.
  for (const char* bad : {"", "HARBINET TOSS 1\n", "HARBINET TOSS 2\narea x ECHO\t/b\n",
                          "HARBINET TOSS 2\narea -1 E\t/b\n", "HARBINET TOSS 2\narea 1 E\n", "HARBINET TOSS 2\narea 1 E\t/b\tc\n", "HARBINET TOSS 2\narea 1 E\rF\t/b\n",
                          "HARBINET TOSS 2\ndone 1 2 3 4 a.pkt", "HARBINET TOSS 2\ndone a.pkt\n",
                          "HARBINET TOSS 2\ndone 1 2 3 a.pkt\n", "HARBINET TOSS 2\ndone 1 2 3 4 \n",
                          "HARBINET TOSS 2\nfoo\n", "HARBINET TOSS 2\narea 99999999999 E\t/b\n"})
    EXPECT_THROW(TTossJournal::Parse(bad), EHarbinet) << bad;
}

TEST(PacketOrigins, ZonePointAndAuxNet) {
  TPacketHeader h = SamplePacketHeader();
  // A type 2+ header keeps the point. Clearing CapabilityValidation drops it.
  h.OrigPoint = 7;
  EXPECT_EQ(AddrToStr(PacketOrigin(h, 2)), "2:5020/1042.7");
  h.CapabilityValidation = 0;  // not a type 2+ packet: no point
  EXPECT_EQ(AddrToStr(PacketOrigin(h, 2)), "2:5020/1042");
  h = SamplePacketHeader();
  // With OrigZone 0 the zone comes from the passed default 1, and with OrigNet 0xFFFF the net
  // comes from AuxNet.
  h.OrigZone = 0;
  h.OrigNet = 0xFFFF;
  h.AuxNet = 5020;
  h.OrigPoint = 3;
  EXPECT_EQ(AddrToStr(PacketOrigin(h, 1)), "1:5020/1042.3");
}

}  // namespace

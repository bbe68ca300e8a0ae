// "harbinet toss" in a real process on a fresh profile: the report is
// printed, the mail is stored, a new area from the uplink stays listed, and
// a second run finds the messages to be duplicates; a damaged packet gives
// every message it holds whole, is named on standard error and kept; in-process,
// the toss shares the settings model's duplicate ring. Mail of callers
// without a password makes no area and is marked wherever it is stored.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "app/SettingsModel.h"
#include "app/TossCommand.h"
#include "app/TossSetup.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/Area.h"
#include "tosser/PacketFixture.h"
#include "tosser/PktReader.h"

namespace fs = std::filesystem;

namespace {

TPackedMsg EchoFromUplink(const std::string& tag) {
  TPackedMsg m;
  m.To = "Jon Doe";
  m.Text = "AREA:" + tag + "\r\x01MSGID: 2:3/4 12345678\rHello\r--- \r * Origin: Up (2:3/4)\r";
  return m;
}

// A profile set up from the shell as a user does it; returns its inbound.
fs::path SetUpProfile(const fs::path& home) {
  TProcessResult setup = Harbinet(home, {"setup", "--address", "2:5020/1042.7", "--name", "Anna Point", "--uplink",
                                         "2:5020/1042", "--host", "127.0.0.1:24554"});
  EXPECT_EQ(setup.Status, 0) << setup.Out << setup.Err;
  fs::create_directories(home / "Inbound");
  return home / "Inbound";
}

TPackedMsg Netmail(int n) {
  TPackedMsg m;
  m.To = "Anna Point";
  m.Subject = "Message " + std::to_string(n);
  m.Text = "\x01MSGID: 2:5020/1042 " + std::to_string(1000 + n) + "\rText of message " + std::to_string(n) + "\r";
  return m;
}

std::vector<std::string> Subjects(int first, int last) {
  std::vector<std::string> out;
  for (int n = first; n <= last; ++n) out.push_back("Message " + std::to_string(n));
  return out;
}

// The messages stored in NETMAIL, in order.
std::vector<std::unique_ptr<TMail>> Netmails(const fs::path& home) {
  TSettingsModel model(TProfile::Locate(home, home / "install"));
  model.LoadSettings();
  std::vector<std::unique_ptr<TMail>> out;
  TArea* area = model.Areas().FindByName("NETMAIL");
  if (area == nullptr || !area->Open()) return out;
  for (int i = 0; i < area->Count(); ++i) out.push_back(area->ReadMessage(i));
  area->Close();
  return out;
}

std::vector<std::string> SubjectsOf(const std::vector<std::unique_ptr<TMail>>& mails) {
  std::vector<std::string> out;
  for (const auto& mail : mails) out.push_back(mail->Header.Subject.Str());
  return out;
}

// Tosses the inbound holding the damaged packet `name`: the run fails and
// names it on standard error (`lost` is what it lost); a later toss keeps
// it in Inbound/Damaged.
void ExpectKeptAsDamaged(const fs::path& home, const std::string& name, const std::string& lost) {
  TProcessResult toss = Harbinet(home, {"--quiet", "toss"});
  EXPECT_EQ(toss.Status, 1) << toss.Out << toss.Err;
  EXPECT_EQ(toss.Err, "harbinet: beschädigtes Paket " + name + ", jetzt Damaged/" + name + " im Inbound: " + lost + "\n");
  const uintmax_t size = fs::file_size(home / "Inbound" / "Damaged" / name);
  TProcessResult again = Harbinet(home, {"--quiet", "toss"});
  EXPECT_EQ(again.Status, 0) << again.Out << again.Err;
  EXPECT_EQ(again.Err, "");
  EXPECT_EQ(fs::file_size(home / "Inbound" / "Damaged" / name), size);
}
}  // namespace

TEST(TossCommand, ImportsAFreshProfilesInboundAndPrintsTheReport) {
  TTempDir home;
  CreateEmptyProfile(home.Path());
  // A fresh profile's uplink is 2:3/4.
  TPacketHeader header = SamplePacketHeader();
  header.OrigNet = 3;
  header.OrigNode = 4;
  fs::create_directories(home.Path() / "Inbound");
  WriteBytes(home.Path() / "Inbound" / "00000001.PKT", PacketBytes(header, {EchoFromUplink("NEW.ECHO")}));

  TProcessResult toss = Harbinet(home.Path(), {"toss"});
  ASSERT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  EXPECT_NE(toss.Out.find("  Beginne Import\n"), std::string::npos) << toss.Out;
  EXPECT_NE(toss.Out.find("  Die Area NEW.ECHO hat 1 Nachricht empfangen\n"), std::string::npos) << toss.Out;
  EXPECT_NE(toss.Out.find("  1 Nachricht aus 1 Paket einsortiert.\n"), std::string::npos) << toss.Out;
  EXPECT_NE(toss.Out.find("  Import beendet\n"), std::string::npos) << toss.Out;
  EXPECT_TRUE(fs::exists(home.Path() / "Inbound" / "Backup" / "00000001.PKT"));
  EXPECT_TRUE(fs::exists(home.Path() / "Msgbase" / "Harbinet.Dupes"));

  TProcessResult list = Harbinet(home.Path(), {"area", "list"});
  ASSERT_EQ(list.Status, 0) << list.Err;
  EXPECT_NE(list.Out.find("NEW.ECHO"), std::string::npos) << list.Out;
  EXPECT_NE(list.Out.find("REPORT"), std::string::npos) << list.Out;

  fs::copy_file(home.Path() / "Inbound" / "Backup" / "00000001.PKT", home.Path() / "Inbound" / "again.pkt");
  TProcessResult again = Harbinet(home.Path(), {"toss"});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_NE(again.Out.find("  Die Area DUPES hat 1 Nachricht empfangen\n"), std::string::npos) << again.Out;
}

TEST(TossCommand, UsesTheDuplicateRingOfTheSettingsModel) {
  TTempDir home;
  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();
  TPacketHeader header = SamplePacketHeader();
  header.OrigNet = 3;
  header.OrigNode = 4;
  fs::create_directories(model.Settings().Inbound);
  WriteBytes(fs::path(model.Settings().Inbound) / "00000001.PKT", PacketBytes(header, {EchoFromUplink("NEW.ECHO")}));
  std::ostringstream out, err;
  ASSERT_EQ(RunTossCommand(model, out, err), 0) << out.str() << err.str();
  EXPECT_EQ(model.Dupes().Count(), 1u);
}

TEST(TossCommand, FailsAndNamesEveryFileThatAnErrorLeftInTheInbound) {
  TTempDir home;
  CreateEmptyProfile(home.Path());
  const fs::path inbound = home.Path() / "Inbound";
  fs::create_directories(inbound);
  TPacketHeader header = SamplePacketHeader();
  header.OrigNet = 3;
  header.OrigNode = 4;
  WriteBytes(inbound / "good.pkt", PacketBytes(header, {EchoFromUplink("NEW.ECHO")}));
  WriteBytes(inbound / "short.pkt", "too short for a header");
  WriteBytes(inbound / "0000beef.mo0", "no packer knows these bytes");

  TProcessResult toss = Harbinet(home.Path(), {"toss"});
  EXPECT_EQ(toss.Status, 1) << toss.Out << toss.Err;
  EXPECT_NE(toss.Err.find("harbinet: beschädigtes Paket short.pkt, jetzt Damaged/short.pkt im Inbound: Paketkopf ist "
                          "beschädigt!\n"),
            std::string::npos)
      << toss.Err;
  EXPECT_NE(toss.Err.find("harbinet: im Inbound belassen: 0000beef.mo0\n"), std::string::npos) << toss.Err;
  EXPECT_EQ(toss.Err.find("good.pkt"), std::string::npos) << toss.Err;
  EXPECT_TRUE(fs::exists(inbound / "Backup" / "good.pkt"));
  EXPECT_TRUE(fs::exists(inbound / "Damaged" / "short.pkt"));
}

// A packet cut off in transfer: every message before the cut is stored, and
// the cut one is the only one lost.
TEST(TossCommand, APacketCutToTwoThirdsGivesItsWholeMessagesAndIsKept) {
  TTempDir home;
  const fs::path inbound = SetUpProfile(home.Path());
  std::vector<TPackedMsg> msgs;
  for (int n = 1; n <= 10; ++n) msgs.push_back(Netmail(n));
  const std::string whole = PacketBytes(SamplePacketHeader(), msgs);
  const std::string cut = whole.substr(0, whole.size() * 2 / 3);
  WriteBytes(inbound / "cut.pkt", cut);
  size_t end = PacketHeaderSize;
  int stored = 0;
  while (end + PackedBytes(msgs[static_cast<size_t>(stored)]).size() <= cut.size())
    end += PackedBytes(msgs[static_cast<size_t>(stored++)]).size();
  ASSERT_LT(stored, 10);
  ExpectKeptAsDamaged(home.Path(), "cut.pkt",
                      std::to_string(cut.size() - end) + " Bytes nicht lesbar an 1 Stelle, die erste ab Byte " +
                          std::to_string(end) + "; das Paketende fehlt, dahinter kann Post verloren sein");
  EXPECT_EQ(SubjectsOf(Netmails(home.Path())), Subjects(1, stored));
}

// One message longer than a message may be costs none behind it: it is
// stored shortened, with a note line saying how long it was.
TEST(TossCommand, AMessageOverTheLimitIsStoredShortenedAndTheMessagesBehindItFollow) {
  TTempDir home;
  const fs::path inbound = SetUpProfile(home.Path());
  TPackedMsg big = Netmail(3);
  big.Text.clear();
  std::string bigStart = PackedBytes(big);
  bigStart.pop_back();  // the text's NUL comes after the text
  const size_t textLength = 70 * 1000 * 1000;
  {
    std::ofstream out(inbound / "big.pkt", std::ios::binary);
    out << HeaderBytes(SamplePacketHeader()) << PackedBytes(Netmail(1)) << PackedBytes(Netmail(2)) << bigStart;
    const std::string chunk(1000 * 1000, 'x');
    for (size_t written = 0; written < textLength; written += chunk.size()) out << chunk;
    out << '\0';
    for (int n = 4; n <= 103; ++n) out << PackedBytes(Netmail(n));
    out << std::string(2, '\0');
  }
  ExpectKeptAsDamaged(home.Path(), "big.pkt", "1 Nachricht gekürzt gespeichert");
  const auto mails = Netmails(home.Path());
  EXPECT_EQ(SubjectsOf(mails), Subjects(1, 103));
  ASSERT_EQ(mails.size(), 103u);
  EXPECT_EQ(mails[2]->Bytes().size(), MaxMessageSize);
  const std::string note = "xxx\r[Diese Nachricht war " + std::to_string(bigStart.size() + textLength + 1) +
                           " Bytes lang und wurde beim Import gek\x81rzt.]\r";  // code page 437
  EXPECT_TRUE(mails[2]->Text().ends_with(note)) << mails[2]->Text().substr(mails[2]->Text().size() - 100);
}

// A NUL inside a text ends that text; the rest of it is skipped up to the
// next message, and every other message is stored.
TEST(TossCommand, ANulInsideATextCostsOnlyTheRestOfThatText) {
  TTempDir home;
  const fs::path inbound = SetUpProfile(home.Path());
  std::vector<TPackedMsg> msgs;
  for (int n = 1; n <= 51; ++n) msgs.push_back(Netmail(n));
  const std::string rest = "rest of the third text\r";
  msgs[2].Text = "Text of mes" + std::string(1, '\0') + rest;
  WriteBytes(inbound / "nul.pkt", PacketBytes(SamplePacketHeader(), msgs));
  size_t skippedAt = PacketHeaderSize + PackedBytes(msgs[0]).size() + PackedBytes(msgs[1]).size() +
                     PackedBytes(msgs[2]).size() - rest.size() - 1;
  ExpectKeptAsDamaged(home.Path(), "nul.pkt",
                      std::to_string(rest.size() + 1) + " Bytes nicht lesbar an 1 Stelle, die erste ab Byte " +
                          std::to_string(skippedAt));
  const auto mails = Netmails(home.Path());
  EXPECT_EQ(SubjectsOf(mails), Subjects(1, 51));
  ASSERT_EQ(mails.size(), 51u);
  EXPECT_EQ(mails[2]->Text(), "Text of mes");
}

// A new area is made for a packet from the uplink's net and node, in its
// zone when the packet names one; the point is not compared.
TEST(TossCommand, TheSettingsGiveTheUnpackLimitAndFindTheUplinkByZoneNetAndNode) {
  TTempDir home;
  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();  // the fresh profile's uplink is 2:3/4
  EXPECT_EQ(TossConfigFrom(model).UnpackLimits.MaxTotalBytes, uint64_t{1} << 30);
  model.Settings().MaxUnpackMB = 5;
  EXPECT_EQ(TossConfigFrom(model).UnpackLimits.MaxTotalBytes, uint64_t{5} << 20);
  const TTossContext context = TossContextFrom(model);
  struct TCase {
    TFidoAddr Origin;
    int Uplink;
  };
  for (TCase c : {TCase{{2, 3, 4, 0}, 0}, TCase{{0, 3, 4, 0}, 0}, TCase{{2, 3, 4, 7}, 0}, TCase{{1, 3, 4, 0}, -1},
                  TCase{{2, 3, 5, 0}, -1}, TCase{{2, 4, 4, 0}, -1}})
    EXPECT_EQ(context.FindUplink(c.Origin), c.Uplink) << AddrToStr(c.Origin);
}

TEST(TossCommand, TheNodelistUpdateFollowsTheImportUnlessItRunsOnCommandOnly) {
  TTempDir home;
  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();
  EXPECT_NE(TossContextFrom(model).AfterToss, nullptr);
  model.Settings().Diff = static_cast<int32_t>(TListUpdateMode::OnCommand);
  EXPECT_EQ(TossContextFrom(model).AfterToss, nullptr);
  // The command's update reads the same lists and posts as the settings say.
  model.Settings().ReportProcess = false;
  const TListUpdateStepConfig command = ListUpdateStepConfigFrom(model);
  EXPECT_FALSE(command.PostReport);
  EXPECT_EQ(command.Packers, &model.Packers());
  EXPECT_EQ(command.Update.Lists.NodeLists.size(), static_cast<size_t>(model.Nodelists().Count()));
}

// A stranger's packet that names the uplink, tossed from the inbound of
// callers without a password: its unknown tags make no area (BAD, or the
// area for such mail when the user chose it), and every message of it,
// the netmail in the uplink's name too, is marked as come without one.
TEST(TossCommand, MailWithoutAPasswordIsMarkedAndMakesNoArea) {
  TTempDir home;
  const fs::path inbound = SetUpProfile(home.Path());
  const fs::path unprotected = home.Path() / "Unprotected";
  fs::create_directories(unprotected);
  auto echo = [](const std::string& tag, int id) {
    TPackedMsg m;
    m.To = "All";
    m.Text = "AREA:" + tag + "\r\x01MSGID: 2:5020/1042 " + std::to_string(id) + "\rEcho\r--- \r * Origin: Up (2:5020/1042)\r";
    return m;
  };
  WriteBytes(inbound / "known.pkt", PacketBytes(SamplePacketHeader(), {echo("KNOWN.ECHO", 1)}));
  ASSERT_EQ(Harbinet(home.Path(), {"toss"}).Status, 0);

  TPackedMsg uplink = Netmail(1);
  uplink.From = "Your Uplink";
  WriteBytes(unprotected / "forged.pkt",
             PacketBytes(SamplePacketHeader(), {echo("FORGED.ECHO", 2), echo("KNOWN.ECHO", 3), uplink}));
  const TProcessResult toss = Harbinet(home.Path(), {"toss", "--unprotected"});
  ASSERT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  EXPECT_TRUE(fs::exists(unprotected / "Backup" / "forged.pkt"));
  EXPECT_TRUE(Has(toss.Out, "an Sie: NETMAIL: Your Uplink (ohne Passwort)(2:5020/1042)")) << toss.Out;
  const TProcessResult list = Harbinet(home.Path(), {"area", "list"});
  EXPECT_FALSE(Has(list.Out, "FORGED.ECHO")) << list.Out;
  EXPECT_FALSE(Has(list.Out, "UNPROTECTED")) << list.Out;

  const std::string marked = "ohne Passwort empfangen";
  const struct {
    const char* area;
    const char* number;
    bool marked;
  } stored[] = {{"BAD", "1", true}, {"KNOWN.ECHO", "1", false}, {"KNOWN.ECHO", "2", true}, {"NETMAIL", "1", true}};
  for (const auto& s : stored) {
    const TProcessResult read = Harbinet(home.Path(), {"area", "read", s.area, s.number});
    ASSERT_EQ(read.Status, 0) << s.area << read.Err;
    EXPECT_EQ(Has(read.Out, marked), s.marked) << read.Out;
    if (std::string(s.area) == "NETMAIL") EXPECT_TRUE(Has(read.Out, "Your Uplink, 2:5020/1042")) << read.Out;
  }

  // Chosen by the user: such mail's unknown tags go to an area of its own.
  TWinRegistry store;
  store.Load(home.Path() / "harbinet.reg");
  store.WriteInteger("Tosser", "UnprotectedArea", 1);
  store.Save(home.Path() / "harbinet.reg");
  WriteBytes(unprotected / "forged2.pkt", PacketBytes(SamplePacketHeader(), {echo("OTHER.ECHO", 4)}));
  ASSERT_EQ(Harbinet(home.Path(), {"toss", "--unprotected"}).Status, 0);
  const TProcessResult after = Harbinet(home.Path(), {"area", "list"});
  EXPECT_FALSE(Has(after.Out, "OTHER.ECHO")) << after.Out;
  const TProcessResult own = Harbinet(home.Path(), {"area", "read", "UNPROTECTED", "1"});
  ASSERT_EQ(own.Status, 0) << own.Out << own.Err;
  EXPECT_TRUE(Has(own.Out, marked)) << own.Out;
  EXPECT_TRUE(Has(own.Out, "OTHER.ECHO")) << own.Out;
}

// "harbinet toss" in a real process with import filters in the profile: a
// kill filter, a move filter and an automatic answer, and what the next
// start of the program finds.
#include <gtest/gtest.h>

#include "FileText.h"
#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "app/SettingsModel.h"
#include "automation/FilterList.h"
#include "tosser/PacketFixture.h"

namespace fs = std::filesystem;

namespace {

// A netmail from the uplink's sysop network to the user (2:240/5853.1).
TPackedMsg ToAnna(const std::string& from, const std::string& subject, int serial) {
  TPackedMsg m;
  m.OrigNet = m.DestNet = 240;
  m.OrigNode = m.DestNode = 5853;
  m.From = from;
  m.To = "Anna Point";
  m.Subject = subject;
  m.Text = "\x01INTL 2:240/5853 2:240/5853\r\x01TOPT 1\r\x01MSGID: 2:240/5853 0000000" + std::to_string(serial) +
           "\rText " + std::to_string(serial) + "\r";
  return m;
}

std::vector<std::unique_ptr<TMail>> Read(TArea& area) {
  std::vector<std::unique_ptr<TMail>> mails;
  if (!area.Open()) return mails;
  for (int i = 0; i < area.Count(); ++i) mails.push_back(area.ReadMessage(i));
  area.Close();
  return mails;
}

}  // namespace

TEST(FilterTossCommand, KillsMovesAndAnswersThroughTheProgram) {
  TTempDir home;
  CreatePointProfile(home.Path());
  WriteFileText(home.Path() / "away.txt", "Ich bin bis Montag fort.\n");
  TFilterList filters;
  TFilter kill;
  kill.Name = u"Werbung";
  kill.ApplyOrig = kill.WholeOrig = kill.DoKill = true;
  kill.Orig = u"Spammer";
  TFilter move;
  move.Name = u"Archiv";
  move.ApplySubj = move.DoCopy = move.DoKill = true;
  move.Subj = u"archiv";
  move.CopyArea = u"ARCHIV";
  TFilter away;
  away.Name = u"Urlaub";
  away.ApplyDest = away.DoAnswer = true;
  away.Dest = u"Anna Point";
  away.Answer = (home.Path() / "away.txt").string();
  for (const TFilter& f : {kill, move, away}) filters.AddFilter(f);
  {
    TWinRegistry store;
    store.Load(home.Path() / "harbinet.reg");
    filters.Save(store, TFilterList::ImportKey);
    store.Save(home.Path() / "harbinet.reg");
  }
  TPacketHeader header = SamplePacketHeader();
  header.OrigNet = header.DestNet = 240;
  header.OrigNode = header.DestNode = 5853;
  fs::create_directories(home.Path() / "Inbound");
  WriteBytes(home.Path() / "Inbound" / "00000001.PKT",
             PacketBytes(header, {ToAnna("Spammer", "Buy", 1), ToAnna("Bert Boss", "Archiv: Liste", 2),
                                  ToAnna("Carla Friend", "Hallo", 3)}));

  TProcessResult toss = Harbinet(home.Path(), {"toss"});
  ASSERT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  EXPECT_NE(toss.Out.find("Filter \"Werbung\": 1 Treffer"), std::string::npos) << toss.Out;
  EXPECT_NE(toss.Out.find("1 Mails wurden durch Filter verschoben"), std::string::npos) << toss.Out;

  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();
  ASSERT_EQ(model.ImportFilters().Count(), 3);
  TArea* archive = model.Areas().FindByName("ARCHIV");
  ASSERT_NE(archive, nullptr) << "the move filter's area is listed";
  const auto archived = Read(*archive);
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(archived[0]->Header.FromName.Str(), "Bert Boss");
  const auto netmail = Read(*model.Areas().FindByName("NETMAIL"));
  std::vector<std::string> senders;
  for (const auto& m : netmail) senders.push_back(m->Header.FromName.Str() + " > " + m->Header.ToName.Str());
  // Every filter is tried: the killed and the moved message are answered too.
  EXPECT_EQ(senders, (std::vector<std::string>{"Harbinet Secretary > Spammer", "Harbinet Secretary > Bert Boss",
                                               "Carla Friend > Anna Point", "Harbinet Secretary > Carla Friend"}));
  EXPECT_EQ(AddrToStr(netmail[3]->Header.OrigAddr), "2:240/5853.1");
  EXPECT_EQ(AddrToStr(netmail[3]->Header.DestAddr), "2:240/5853");
  EXPECT_NE(netmail[3]->PlainText().find("Ich bin bis Montag fort."), std::string::npos);
}

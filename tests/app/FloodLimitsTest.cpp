// "harbinet toss" in a real process on mail meant to swamp the point: new
// area tags past the import's limit make no areas (their messages go to
// BAD, the report names the tags), and automatic answers past the run's
// limit are counted, not sent.
#include <gtest/gtest.h>

#include <cstdio>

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

// A packet from the uplink 2:240/5853 to the point.
void WriteUplinkPacket(const fs::path& home, const std::vector<TPackedMsg>& msgs) {
  TPacketHeader header = SamplePacketHeader();
  header.OrigNet = header.DestNet = 240;
  header.OrigNode = header.DestNode = 5853;
  fs::create_directories(home / "Inbound");
  WriteBytes(home / "Inbound" / "00000001.PKT", PacketBytes(header, msgs));
}

void StoreTosserValue(const fs::path& home, const char* name, int32_t value) {
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  store.WriteInteger("Tosser", name, value);
  store.Save(home / "harbinet.reg");
}

std::string Tag(int n) {
  char tag[16];
  std::snprintf(tag, sizeof tag, "T.%02d", n);
  return tag;
}

TPackedMsg Echo(const std::string& tag, int serial) {
  TPackedMsg m;
  m.OrigNet = m.DestNet = 240;
  m.OrigNode = m.DestNode = 5853;
  m.To = "All";
  m.Text = "AREA:" + tag + "\r\x01MSGID: 2:240/5853 " + std::to_string(10000 + serial) + "\rHello\r";
  return m;
}

TPackedMsg ToAnna(const std::string& from, int serial) {
  TPackedMsg m;
  m.OrigNet = m.DestNet = 240;
  m.OrigNode = m.DestNode = 5853;
  m.From = from;
  m.To = "Anna Point";
  m.Subject = "Hallo";
  m.Text = "\x01INTL 2:240/5853 2:240/5853\r\x01TOPT 1\r\x01MSGID: 2:240/5853 " + std::to_string(20000 + serial) +
           "\rText\r";
  return m;
}

int StoredIn(TArea& area) {
  if (!area.Open()) return -1;
  const int count = area.Count();
  area.Close();
  return count;
}

}  // namespace

TEST(FloodLimits, NewTagsPastTheLimitGoToBadAndTheReportNamesThem) {
  TTempDir home;
  CreatePointProfile(home.Path());
  StoreTosserValue(home.Path(), "MaxNewAreas", 2);
  // 13 new tags and a second message for a refused one.
  std::vector<TPackedMsg> msgs;
  for (int n = 1; n <= 13; ++n) msgs.push_back(Echo(Tag(n), n));
  msgs.push_back(Echo(Tag(5), 14));
  WriteUplinkPacket(home.Path(), msgs);

  TProcessResult toss = Harbinet(home.Path(), {"toss"});
  ASSERT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  // The refused tags, the list cut after ten of them.
  EXPECT_TRUE(Has(toss.Out,
                  "  11 neue Areas wurden nicht angelegt (höchstens 2 je Import), ihre Nachrichten liegen in BAD: "
                  "T.03, T.04, T.05, T.06, T.07, T.08, T.09, T.10, T.11, T.12, ...\n"))
      << toss.Out;

  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();
  for (int n = 1; n <= 13; ++n) EXPECT_EQ(model.Areas().FindByName(Tag(n)) != nullptr, n <= 2) << Tag(n);
  EXPECT_EQ(StoredIn(*model.Areas().FindByName(Tag(1))), 1);
  EXPECT_EQ(StoredIn(*model.Areas().FindByName("BAD")), 12);
}

TEST(FloodLimits, AutomaticAnswersPastTheLimitAreCountedNotSent) {
  TTempDir home;
  CreatePointProfile(home.Path());
  StoreTosserValue(home.Path(), "MaxAutoAnswers", 3);
  WriteFileText(home.Path() / "away.txt", "Ich bin fort.\n");
  TFilter away;
  away.Name = u"Urlaub";
  away.ApplyDest = away.DoAnswer = true;
  away.Dest = u"Anna Point";
  away.Answer = (home.Path() / "away.txt").string();
  TFilterList filters;
  filters.AddFilter(away);
  {
    TWinRegistry store;
    store.Load(home.Path() / "harbinet.reg");
    filters.Save(store, TFilterList::ImportKey);
    store.Save(home.Path() / "harbinet.reg");
  }
  std::vector<TPackedMsg> msgs;
  for (int n = 1; n <= 7; ++n) msgs.push_back(ToAnna("Sender " + std::to_string(n), n));
  WriteUplinkPacket(home.Path(), msgs);

  TProcessResult toss = Harbinet(home.Path(), {"toss"});
  ASSERT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  EXPECT_TRUE(Has(toss.Out, "  4 automatische Antworten wurden nicht geschickt (höchstens 3 je Lauf)\n")) << toss.Out;

  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();
  TArea& netmail = *model.Areas().FindByName("NETMAIL");
  ASSERT_TRUE(netmail.Open());
  std::vector<std::string> answered;
  for (int i = 0; i < netmail.Count(); ++i) {
    const auto mail = netmail.ReadMessage(i);
    if (mail->Header.FromName.Str() == "Harbinet Secretary") answered.push_back(mail->Header.ToName.Str());
  }
  netmail.Close();
  EXPECT_EQ(answered, (std::vector<std::string>{"Sender 1", "Sender 2", "Sender 3"}));
}

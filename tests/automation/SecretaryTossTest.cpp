// The filters as the import applies them: kill, move, copy, mark, answer,
// launch and the address-book actions, through whole tosses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "FileText.h"
#include "automation/AddressBook.h"
#include "automation/AutoAnswer.h"
#include "automation/FilterFromMessage.h"
#include "automation/MailSample.h"
#include "automation/Secretary.h"
#include "msgbase/model/MailHeader.h"
#include "tosser/TossFixture.h"

using namespace automationtest;
using namespace tosstest;

namespace {

// Matches on the sender name alone; without WholeOrig part of the name is enough, as "Ann"
// matching "Ann Sender" in the tests below shows.
TFilter SenderFilter(std::u16string name, std::u16string from) {
  TFilter f;
  f.Name = std::move(name);
  f.ApplyOrig = true;
  f.Orig = std::move(from);
  return f;
}

TPackedMsg From(const std::string& from, int serial, const std::string& subject = "Hello") {
  TPackedMsg m = Netmail("Test Point", serial);
  m.From = from;
  m.Subject = subject;
  return m;
}

// A profile whose tosses run a filter list.
struct TFilteredProfile {
  // Tosses `msgs` with the filters as they are now.
  void Toss(const std::vector<TPackedMsg>& msgs, TSecretaryConfig config = {}) {
    // Static, so packet names stay new across every Toss of every profile in the process: the
    // first call writes 00001.pkt, the twelfth 000012.pkt, and no earlier packet is overwritten.
    static int packets = 0;
    profile.WritePacket("0000" + std::to_string(++packets) + ".pkt", msgs);
    config.TempDir = profile.Dir.Path();
    // A fresh secretary per toss: anything that must last between tosses, such as who has been
    // answered, can only live in the members passed here or in the profile.
    TSecretary secretary(filters, contacts, uplinks, &answered, config);
    TTossContext context = profile.Context();
    context.Filters = &secretary;
    context.SaveConfiguration = [this] { ++saves; };
    // Cleared so Reported and HasLine see only this toss's lines.
    profile.View = TRecordingView();
    TTossRun run(profile.Config, context, profile.View);
    run.Run({});
    // A failed ASSERT only returns from this helper; the test body keeps running, with counters
    // still from the previous toss.
    ASSERT_TRUE(run.Succeeded());
    counters = run.Counters();
  }

  bool Reported(const std::string& part) const {
    for (const std::string& line : profile.View.Lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  TTossProfile profile;
  TFilterList filters;
  TContacts contacts;
  TTwoUplinks uplinks;
  // Declared after profile because members initialize in declaration order and the log path needs
  // profile.Base.
  TAnswerLog answered{profile.Base / AnswerLogName};
  TTossCounters counters;
  int saves = 0;  // configuration writes the toss asked for
};

// The profile members come in as protected, so test bodies call Toss and use filters and profile
// directly.
class SecretaryToss : public ::testing::Test, protected TFilteredProfile {};

TEST_F(SecretaryToss, KillsMovesAndMarksWithCounts) {
  TFilter kill = SenderFilter(u"Spam", u"Spammer");
  kill.WholeOrig = true;
  kill.DoKill = true;
  TFilter move;
  move.Name = u"Move";
  move.ApplySubj = true;
  move.Subj = u"archive";
  // Copy plus kill is a move: it is counted in FilterMoved, while FilterDeleted counts only the
  // spam kill.
  move.DoCopy = move.DoKill = true;
  move.CopyArea = u"ARCHIV";
  move.CopyReset = MailStatus::Unread;
  TFilter mark = SenderFilter(u"Mark", u"ann");
  mark.OrigSet = MailStatus::Marked;
  mark.OrigReset = MailStatus::Unread;
  for (const TFilter& f : {kill, move, mark}) filters.AddFilter(f);

  // Spammer is killed, Spammer Jr kept, Bob's message moved to ARCHIV and Ann's marked, leaving
  // two in NETMAIL.
  Toss({From("Spammer", 1), From("Spammer Jr", 2), From("Bob", 3, "Archive this"), From("Ann Sender", 4)});

  const auto netmail = profile.Messages("NETMAIL");
  ASSERT_EQ(netmail.size(), 2u);  // "Spammer Jr" is not the whole name "Spammer"
  EXPECT_EQ(netmail[0]->Header.FromName.Str(), "Spammer Jr");
  EXPECT_EQ(netmail[1]->Header.FromName.Str(), "Ann Sender");
  EXPECT_TRUE(netmail[1]->Header.Has(MailStatus::Marked));
  EXPECT_FALSE(netmail[1]->Header.Has(MailStatus::Unread));
  TArea* archive = profile.Areas.FindByName("ARCHIV");
  ASSERT_NE(archive, nullptr);
  // The copy area did not exist before the toss; the filter creates it as an internal area.
  EXPECT_EQ(archive->Type(), AreaType::Internal);
  const auto moved = profile.Messages("ARCHIV");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0]->Header.FromName.Str(), "Bob");
  EXPECT_FALSE(moved[0]->Header.Has(MailStatus::Unread));
  EXPECT_EQ(counters.FilterDeleted, 1);
  EXPECT_EQ(counters.FilterMoved, 1);
  EXPECT_TRUE(profile.View.HasLine("Filter \"Spam\": 1 Treffer"));
  EXPECT_TRUE(profile.View.HasLine("Filter \"Mark\": 1 Treffer"));
}

TEST_F(SecretaryToss, AFailingFilterStoresTheMessageUnfilteredWithAReportLine) {
  TFilter first = SenderFilter(u"First", u"Ann");
  first.OrigSet = MailStatus::Marked;
  first.DoKill = true;
  TFilter broken = SenderFilter(u"Broken", u"Ann");
  broken.DoCopy = true;  // no copy area: it cannot be made
  filters.AddFilter(first);
  filters.AddFilter(broken);

  // First would mark and kill Ann's message, but Broken fails on it, so the message is stored as
  // it came: First's changes are dropped and nothing counts as deleted.
  Toss({From("Ann Sender", 1), From("Bob", 2)});

  const auto netmail = profile.Messages("NETMAIL");
  ASSERT_EQ(netmail.size(), 2u);
  EXPECT_FALSE(netmail[0]->Header.Has(MailStatus::Marked));
  EXPECT_TRUE(Reported("Filter \"Broken\" ist bei der Mail von \"Ann Sender\" fehlgeschlagen"));
  EXPECT_EQ(counters.FilterDeleted, 0);
}

TEST_F(SecretaryToss, AnswersPersonalNetmailOncePerSenderAndDay) {
  const auto text = profile.Dir.Path() / "away.txt";
  WriteFileText(text, "Hallo %origname,\nich bin im Urlaub.\n");
  TFilter answer;
  answer.Name = u"Away";
  answer.ApplyDest = true;
  answer.Dest = u"Test Point";
  answer.DoAnswer = true;
  // The answer text is taken from this quoted path; %origname in it becomes the sender's name, as
  // checked below.
  answer.Answer = "\"" + text.string() + "\"";
  filters.AddFilter(answer);

  TPackedMsg echo = Echo("ECHO", 9);
  echo.To = "Test Point";
  profile.AddEcho("ECHO");
  // Only Ann's netmail gets an answer: the AreaFix sender, the reply to an automatic reply and the
  // echomail to Test Point get none, and Ann's second message in the next toss falls on the same
  // day.
  Toss({From("Ann Sender", 1), From("AreaFix", 2), From("Carl", 3, "Re: Automatic Reply"), echo});
  Toss({From("Ann Sender", 4)});

  const auto netmail = profile.Messages("NETMAIL");
  std::vector<const TMail*> answers;
  for (const auto& m : netmail)
    if (m->Header.FromName.Str() == "Harbinet Secretary") answers.push_back(m.get());
  ASSERT_EQ(answers.size(), 1u);
  const TMail& a = *answers[0];
  EXPECT_EQ(a.Header.ToName.Str(), "Ann Sender");
  EXPECT_EQ(a.Header.Subject.Str(), "Automatic Reply");
  // The answer goes to the sender's node and leaves from 2:5020/1042.3, the uplink BestMatch gives
  // for zone 2.
  EXPECT_EQ(AddrToStr(a.Header.DestAddr), "2:5020/1");
  EXPECT_EQ(AddrToStr(a.Header.OrigAddr), "2:5020/1042.3");
  EXPECT_TRUE(a.Header.Has(MailStatus::Unsent | MailStatus::Own));
  EXPECT_EQ(a.GetKludgeValue("REPLY", ""), "2:5020/1 00000001");
  EXPECT_NE(a.PlainText().find("Hallo Ann Sender,"), std::string::npos);
  EXPECT_EQ(a.PlainText().find("SEEN-BY"), std::string::npos);
}

TEST_F(SecretaryToss, TwoProfilesAnsweringEachOtherStop) {
  TFilter answer;
  answer.Name = u"Away";
  answer.ApplyDest = true;
  answer.Dest = u"Point";
  answer.DoAnswer = true;
  filters.AddFilter(answer);
  Toss({From("Ann Sender", 1)});
  const auto first = profile.Messages("NETMAIL");
  // Ann's message plus the secretary's answer to it.
  ASSERT_EQ(first.size(), 2u);

  // The other side: Ann's point with the same filter gets the answer.
  TFilteredProfile other;
  other.profile.Config.SysopNames = {"Ann Sender"};
  other.filters.AddFilter(answer);
  // Item returns a changeable filter, so only the other profile's copy is pointed at Ann.
  other.filters.Item(0)->Dest = u"Ann";
  TPackedMsg back = Netmail("Ann Sender", 2);
  // The answer goes back with its sender, subject and text unchanged, so the other side sees just
  // what the secretary wrote.
  back.From = first[1]->Header.FromName.Str();
  back.Subject = first[1]->Header.Subject.Str();
  back.Text = std::string(first[1]->Text());
  other.Toss({back});
  const auto received = other.profile.Messages("NETMAIL");
  // Only the incoming answer is stored: the other secretary does not answer an automatic reply,
  // which ends the exchange.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]->Header.FromName.Str(), "Harbinet Secretary");
}

TEST_F(SecretaryToss, LaunchesWithArgumentsInAPrivateFileAndGoesOnAfterAHungProgram) {
  const auto out = profile.Dir.Path() / "out.txt";
  const auto script = profile.Dir.Path() / "look.sh";
  WriteFileText(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" > " + out.string() +
                        "\nstat -c %a \"$2\" >> " + out.string() + "\nhead -c 0 \"$2\"\n");
  chmod(script.c_str(), 0700);
  TFilter look = SenderFilter(u"Look", u"Ann");
  look.DoLaunch = true;
  // The quoted argument holds a space and a semicolon followed by a touch command; %filename is
  // replaced by the path of a file the secretary writes.
  look.Processor = script.string() + " \"a b;touch " + (profile.Dir.Path() / "injected").string() + "\" %filename";
  filters.AddFilter(look);
  Toss({From("Ann Sender", 1)});
  // The quoted text arrived as one argument, the file had mode 600, and the touch after the
  // semicolon never ran.
  EXPECT_EQ(ReadFileText(out), "a b;touch " + (profile.Dir.Path() / "injected").string() + "\n600\n");
  EXPECT_FALSE(std::filesystem::exists(profile.Dir.Path() / "injected"));

  const auto hang = profile.Dir.Path() / "hang.sh";
  WriteFileText(hang, "#!/bin/sh\nsleep 30\n");
  chmod(hang.c_str(), 0700);
  // Item changes the filter in place; the next Toss builds its secretary from the changed list.
  filters.Item(0)->Processor = hang.string();
  TSecretaryConfig config;
  config.LaunchDeadline = std::chrono::milliseconds(200);
  const auto start = std::chrono::steady_clock::now();
  Toss({From("Ann Sender", 2)}, config);
  // With the 200 ms deadline the toss ends long before the 30-second sleep would.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(Reported("timed out"));
  // The hung program does not stop the message from being stored: two messages, one from each
  // toss.
  EXPECT_EQ(profile.CountIn("NETMAIL"), 2u);
  // Toss makes this directory the TempDir, so an argument file left by either launch would be
  // found here.
  for (const auto& entry : std::filesystem::directory_iterator(profile.Dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find("harbinet-filter-"), std::string::npos);
}

TEST_F(SecretaryToss, AddsAndRemovesSendersInGroups) {
  // Ann starts in Foes so the removal has an entry to take away.
  contacts.Groups.Obtain(u"Foes").AddFriend({u"Ann Sender", u"", {}, {}});
  TFilter groups = SenderFilter(u"Groups", u"Ann");
  groups.DoAdd = groups.DoRem = true;
  groups.List = u"Friends";
  groups.UnList = u"Foes";
  filters.AddFilter(groups);
  // Two messages from Ann still give only one Friends entry.
  Toss({From("Ann Sender", 1), From("Ann Sender", 2)});
  TGroup* friends = contacts.Groups.Find(u"Friends");
  ASSERT_NE(friends, nullptr);
  ASSERT_EQ(friends->Count(), 1);
  // The entry carries the message's origin address and a note that a filter added it.
  EXPECT_EQ(AddrToStr(friends->Item(0)->Address), "2:5020/1");
  EXPECT_EQ(friends->Item(0)->Notes, std::vector<std::u16string>{u"Von Filter hinzugefügt!"});
  EXPECT_EQ(contacts.Groups.Find(u"Foes")->Count(), 0);
  // The changed groups are written at the end of the toss, not only when
  // the program ends.
  EXPECT_EQ(saves, 1);
}

// The filters made from a message shown delete the next ones like it.
TEST_F(SecretaryToss, FiltersMadeFromAMessageKillTheNextMatchingOnes) {
  filters.AddFilter(SenderKillFilter(u"LÖSCHEN: Al in NETMAIL", u"Al", u"NETMAIL"));
  // The reply mark is stripped from the subject the filter is made of, and "RE: Kaufen Sie jetzt"
  // is still caught despite another reply mark and trailing words.
  filters.AddFilter(SubjectKillFilter(u"LÖSCHEN: Kaufen", WithoutReplyMark(u"Re^3: Kaufen Sie"), u"NETMAIL"));
  // Al is killed but Alice is not, and Bob's Hello message matches neither filter, leaving two.
  Toss({From("Al", 1), From("Alice", 2), From("Bob", 3, "RE: Kaufen Sie jetzt"), From("Bob", 4)});
  const auto netmail = profile.Messages("NETMAIL");
  ASSERT_EQ(netmail.size(), 2u);
  EXPECT_EQ(netmail[0]->Header.FromName.Str(), "Alice");
  EXPECT_EQ(netmail[1]->Header.Subject.Str(), "Hello");
  EXPECT_EQ(counters.FilterDeleted, 2);
}

}  // namespace

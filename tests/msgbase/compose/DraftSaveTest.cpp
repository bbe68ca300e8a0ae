// Saving drafts: what is stored where, with which kludges; copies; changes
// of stored messages, also when the old one changed meanwhile; and saves
// that fail (checks, a full disk, a damaged or locked area) losing nothing.
#include <sys/resource.h>

#include <csignal>

#include "core/TextHelpers.h"
#include "msgbase/compose/ComposeFixture.h"
#include "msgbase/compose/DraftSave.h"

namespace {

using namespace std::chrono_literals;

class DraftSaveTest : public ComposeTest {
protected:
  TDraft EchoDraft() {
    TDraft d = ComposeNew(*echo, Context()).Draft;
    d.ToName = u"Bob Jones";
    d.Subject = u"Hallo";
    d.Lines = {u"Hallo %newdestfirst,", u"--- kein Tearline", u"Text\tmit Tab"};
    return d;
  }
  TDraft NetmailDraft() {
    TDraft d = ComposeNew(*areas.FindByName("NETMAIL"), Context()).Draft;
    d.ToName = u"Bob Jones";
    d.ToAddress = "2:240/2.7";
    d.Subject = u"Netz";
    d.Reply = "2:240/2 12345678";
    d.Lines = {u"Hallo"};
    return d;
  }
  TSaveResult Save(const TDraft& d, std::chrono::milliseconds timeout = 5s) {
    return StoreDraft(PrepareDraftSave(d, areas, uplinks), timeout);
  }
  static std::string StoredText(TArea& area, int index) {
    TOpenArea open(area);
    return std::string(area.ReadMessage(index)->Text());
  }
  static int StoredCount(TArea& area) {
    TOpenArea open(area);
    return area.Count();
  }
};

TEST_F(DraftSaveTest, EchomailIsStoredUnsentWithItsLinesAndCopiesGoToTheFurtherAreas) {
  TArea* third = areas.AddAreaSilently("THIRD.ECHO", "", AreaType::Echomail, 1);
  TDraft d = EchoDraft();
  d.CopyAreas = {"OTHER.ECHO", "GONE.ECHO", "THIRD.ECHO"};
  TPreparedSave prepared = PrepareDraftSave(d, areas, uplinks);
  EXPECT_EQ(prepared.SkippedCopies, std::vector<std::string>{"GONE.ECHO"});
  TSaveResult r = StoreDraft(std::move(prepared), 5s);
  ASSERT_EQ(r.Status, TSaveStatus::Saved);
  EXPECT_EQ(r.Area, "TEST.ECHO");
  EXPECT_EQ(r.Index, 0);
  EXPECT_TRUE(r.FailedCopies.empty());

  std::string text = StoredText(*echo, 0);
  EXPECT_TRUE(text.starts_with("AREA:TEST.ECHO\r\x01MSGID: 2:5020/9.4 ")) << text;
  EXPECT_NE(text.find("\r\x01" "CHRS: IBMPC 2\r\x01TZUTC: "), std::string::npos);
  EXPECT_EQ(text.find("\x01PID:"), std::string::npos);
  EXPECT_NE(text.find("\rHallo Bob,\r-+- kein Tearline\rText    mit Tab\r--- Harbinet " HARBINET_VERSION "\r"
                      " * Origin: Origin A (2:5020/9.4)\rSEEN-BY: 5020/9\r"),
            std::string::npos)
      << text;
  {
    TOpenArea open(*echo);
    const TMailHeader h = echo->GetEntry(0);
    EXPECT_EQ(h.Status & ~(MailStatus::WrittenUtc | MailStatus::ArrivedUtc | MailStatus::HeaderSet),
              MailStatus::Own | MailStatus::Unsent);
    EXPECT_EQ(h.FromName.View(), "Anna Echo");
  }
  // Each copy is written for its own area with that area's uplink.
  std::string copy = StoredText(*other, 0);
  EXPECT_TRUE(copy.starts_with("AREA:OTHER.ECHO\r\x01MSGID: 2:240/5853.1 ")) << copy;
  EXPECT_NE(copy.find(" * Origin: Origin A (2:240/5853.1)\r"), std::string::npos);
  EXPECT_TRUE(StoredText(*third, 0).starts_with("AREA:THIRD.ECHO\r"));
}

TEST_F(DraftSaveTest, NetmailCarriesAddressKludgesPidAndReplyButNoEchoLines) {
  TSaveResult r = Save(NetmailDraft());
  ASSERT_EQ(r.Status, TSaveStatus::Saved);
  std::string text = StoredText(*areas.FindByName("NETMAIL"), 0);
  EXPECT_TRUE(text.starts_with("\x01INTL 2:240/2 2:240/5853\r\x01" "FMPT 1\r\x01TOPT 7\r\x01MSGID: 2:240/5853.1 "))
      << text;
  EXPECT_NE(text.find("\r\x01REPLY: 2:240/2 12345678\r"), std::string::npos);
  EXPECT_NE(text.find("\r\x01PID: Harbinet " HARBINET_VERSION "\rHallo"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\rHallo")) << text;
}

TEST_F(DraftSaveTest, RefusedDraftsStoreNothing) {
  TArea* netmail = areas.FindByName("NETMAIL");
  struct TCase {
    const char* name;
    std::function<void(TDraft&)> change;
    TSaveStatus status;
  };
  const TCase cases[] = {
      {"node above 65535", [](TDraft& d) { d.ToAddress = "2:123/70000"; }, TSaveStatus::BadAddress},
      {"no address", [](TDraft& d) { d.ToAddress = ""; }, TSaveStatus::BadAddress},
      {"zone 0", [](TDraft& d) { d.ToAddress = "0:240/1"; }, TSaveStatus::BadAddress},
      {"no subject", [](TDraft& d) { d.Subject = u"  "; }, TSaveStatus::MissingSubject},
      {"no receiver", [](TDraft& d) { d.ToName.clear(); }, TSaveStatus::MissingReceiver},
      {"no uplink", [](TDraft& d) { d.Uplink.reset(); }, TSaveStatus::NoUplink},
      {"no area", [](TDraft& d) { d.Area = "GONE"; }, TSaveStatus::NoArea},
      {"charset", [](TDraft& d) { d.Lines.push_back(u"Привет"); }, TSaveStatus::CharsetCannotHold},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDraft d = NetmailDraft();
    c.change(d);
    const TDraft before = d;
    EXPECT_EQ(Save(d).Status, c.status);
    EXPECT_EQ(d.Lines, before.Lines);
  }
  EXPECT_EQ(StoredCount(*netmail), 0);
}

TEST_F(DraftSaveTest, ACharsetThatCannotHoldTheTextNamesTheCharacterAndUtf8HoldsIt) {
  TDraft d = EchoDraft();
  d.Charset = meLatin1;
  d.Lines = {u"Grüße", u"Привет"};
  TSaveResult refused = Save(d);
  ASSERT_EQ(refused.Status, TSaveStatus::CharsetCannotHold);
  ASSERT_TRUE(refused.Unfit);
  EXPECT_EQ(refused.Unfit->Character, u"П");
  EXPECT_EQ(StoredCount(*echo), 0);

  d.Charset = meUTF8;
  ASSERT_EQ(Save(d).Status, TSaveStatus::Saved);
  TOpenArea open(*echo);
  std::unique_ptr<TMail> mail = echo->ReadMessage(0);
  EXPECT_NE(std::string(mail->Text()).find("\x01" "CHRS: UTF-8 4\r"), std::string::npos);
  EXPECT_EQ(mail->TextLines(true), (std::vector<std::u16string>{u"Grüße", u"Привет"}));
}

class DraftChangeTest : public DraftSaveTest {
protected:
  // Stores an own message in TEST.ECHO and prepares its change.
  TDraft StoreAndChange() {
    TDraft original = EchoDraft();
    original.Lines = {u"alt"};
    EXPECT_EQ(Save(original).Status, TSaveStatus::Saved);
    TOpenArea open(*echo);
    std::unique_ptr<TMail> stored = echo->ReadMessage(echo->Count() - 1);
    TDraft change = ComposeChange(*echo, echo->Count() - 1, *stored, Context()).Draft;
    change.Lines = {u"neu"};
    return change;
  }
  std::vector<std::string> Bodies() {
    TOpenArea open(*echo);
    std::vector<std::string> bodies;
    for (int i = 0; i < echo->Count(); ++i) {
      std::vector<std::u16string> lines = echo->ReadMessage(i)->TextLines(true);
      bodies.push_back(lines.empty() ? "" : Utf16ToUtf8(lines[0]));
    }
    return bodies;
  }
};

TEST_F(DraftChangeTest, ReplacesTheOldMessage) {
  TDraft change = StoreAndChange();
  TSaveResult r = Save(change);
  ASSERT_EQ(r.Status, TSaveStatus::Saved);
  EXPECT_EQ(r.Index, 0);
  EXPECT_EQ(Bodies(), std::vector<std::string>{"neu"});
}

TEST_F(DraftChangeTest, FindsTheOldMessageWhereverItMoved) {
  TDraft change = StoreAndChange();
  TDraft before = EchoDraft();
  before.Lines = {u"davor"};
  ASSERT_EQ(Save(before).Status, TSaveStatus::Saved);
  {
    // The old message moves behind the new first one.
    TOpenArea open(*echo);
    TAreaLockGuard lock(*echo, true);
    TMailHeader first = echo->GetEntry(0), second = echo->GetEntry(1);
    echo->SetEntry(0, second);
    echo->SetEntry(1, first);
    change.Replaces->Index = 0;
  }
  ASSERT_EQ(Save(change).Status, TSaveStatus::Saved);
  EXPECT_EQ(Bodies(), (std::vector<std::string>{"davor", "neu"}));
}

TEST_F(DraftChangeTest, AnOldMessageChangedOrRemovedMeanwhileIsKeptAndTheEditStoredAsNew) {
  TDraft sent = StoreAndChange();
  {
    TOpenArea open(*echo);
    TAreaLockGuard lock(*echo, true);
    echo->ChangeFlags(0, MailStatus::Sent, TFlagOp::Set);  // the scan sent it meanwhile
  }
  TSaveResult r = Save(sent);
  EXPECT_EQ(r.Status, TSaveStatus::SavedAsNew);
  EXPECT_EQ(r.Index, 1);
  EXPECT_EQ(Bodies(), (std::vector<std::string>{"alt", "neu"}));

  TDraft removed = sent;
  {
    TOpenArea open(*echo);
    TAreaLockGuard lock(*echo, true);
    echo->DeleteEntry(0);
  }
  EXPECT_EQ(Save(removed).Status, TSaveStatus::SavedAsNew);
  EXPECT_EQ(Bodies(), (std::vector<std::string>{"neu", "neu"}));
}

TEST_F(DraftChangeTest, ALockedAreaTimesOutAndKeepsEverything) {
  TDraft change = StoreAndChange();
  {
    TAreaLockGuard lock(*echo, false);  // a search holds it
    TSaveResult r = Save(change, 50ms);
    EXPECT_EQ(r.Status, TSaveStatus::LockTimeout);
    EXPECT_EQ(r.Area, "TEST.ECHO");
  }
  EXPECT_EQ(Bodies(), std::vector<std::string>{"alt"});
  EXPECT_EQ(change.Lines, std::vector<std::u16string>{u"neu"});
}

TEST_F(DraftChangeTest, ADamagedAreaKeepsEverything) {
  TDraft change = StoreAndChange();
  const std::vector<uint8_t> index = FileBytes(echo->FilePath(".PackedIndex"));
  std::vector<uint8_t> damaged = index;
  damaged[0] = 'X';
  WriteBytes(echo->FilePath(".PackedIndex"), damaged);
  EXPECT_EQ(Save(change).Status, TSaveStatus::AreaDamaged);
  WriteBytes(echo->FilePath(".PackedIndex"), index);
  EXPECT_EQ(Bodies(), std::vector<std::string>{"alt"});
}

// A full disk: the process file size limit makes writes fail with EFBIG.
TEST_F(DraftChangeTest, AFullDiskLosesNeitherTheOldMessageNorTheDraft) {
  TDraft change = StoreAndChange();
  change.Lines = {std::u16string(6000, u'n')};
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = std::filesystem::file_size(echo->FilePath(".PackedBody")) + 100;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  TSaveResult r = Save(change);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(r.Status, TSaveStatus::WriteFailed);
  EXPECT_EQ(Bodies(), std::vector<std::string>{"alt"});
  EXPECT_EQ(change.Lines[0].size(), 6000u);
  ASSERT_EQ(Save(change).Status, TSaveStatus::Saved);
  EXPECT_EQ(Bodies(), std::vector<std::string>{std::string(6000, 'n')});
}

}  // namespace

/*
 * Tests recognising a netmail from an uplink's area robot as an area list and merging it into the
 * echo or file manager. A mail matches only if it comes from the uplink's exact address and its
 * sender name matches that robot's sender with the same case. Its subject must also match one of
 * that robot's titles, ignoring case. The lines are then parsed with that uplink's layout for that
 * kind. The merge runs only inside the owner's RunOnOwnerThread. The result gives the uplink's
 * name and how many areas were new.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "areamgr/ArealistImport.h"
#include "areamgr/LinkList.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaListOwner.h"

namespace {

namespace fs = std::filesystem;

// crashmail's answer to "%LIST", as it wrote it for the point.
const std::vector<std::u16string> CrashmailList = {
    u"This is a list of all available areas at 2:5020/1042.0:", u"", u" Group: Echoes", u"",
    u" ----------------------------  ---------------------------------   -------",
    u"*TEST.ONE                      The first test echo",
    u" TEST.TWO                      Second one", u"",
    u"Totally 2 areas, you are connected to 1 of them."};

// Builds a netmail without origin, tear or seen-by lines, so its body is exactly the given lines.
std::unique_ptr<TMail> Netmail(TFidoAddr from, const char16_t* fromName, const char16_t* subject,
                               const std::vector<std::u16string>& lines) {
  THBMail builder;
  builder.TargetArea = TTargetArea{"NETMAIL", false};
  builder.OrigAddr = from;
  builder.DestAddr = {2, 5020, 1042, 7};
  builder.FromName = fromName;
  builder.ToName = u"Anna Point";
  builder.Subject = subject;
  builder.WithOrigin = builder.WithTear = builder.WithSeenBy = false;
  builder.Lines = lines;
  return builder.Build();
}

// Counts the hand-overs and checks that merging happens only inside them.
class TCountingOwner : public TAreaListOwner {
public:
  // Runs the change at once and flags the call, so OnChanged can check that it fires only during a
  // hand-over.
  void RunOnOwnerThread(const std::function<void()>& change) override {
    ++Calls;
    Inside = true;
    change();
    Inside = false;
  }
  int Calls = 0;
  bool Inside = false;
};

class ArealistImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    // This link shares the hub's sender and a title but has another address, so a match must go by
    // the sending address.
    auto other = std::make_unique<TNetLink>();
    other->UplinkAddress = {2, 5020, 1, 0};
    other->AFSender = u"Hub Sysop";
    other->AreaFixTitles = {u"AreaFix list of areas"};
    links.AddLink(std::move(other));
    auto hub = std::make_unique<TNetLink>();
    hub->Name = u"Hub";
    hub->UplinkAddress = {2, 5020, 1042, 0};
    hub->AFSender = u"Hub Sysop";
    // Names start at column 2 and descriptions at column 32, which fits the columns of the
    // crashmail list.
    hub->AFNameO = 2;
    hub->AFDescO = 32;
    hub->AreaFixTitles = {u"AreaFix list of areas", u"AreaFix response"};
    hub->FSSender = u"Filefix";
    hub->FileScanTitles = {u"Files"};
    // File lists have their names at column 1 and no description column.
    hub->FSNameO = 1;
    hub->FSDescO = 0;
    hub->FSDescL = 0;
    links.AddLink(std::move(hub));
    echo.LoadLists(dir);
    files.LoadLists(dir);
    // Any change outside a hand-over fails the test.
    echo.OnChanged = [this] { EXPECT_TRUE(owner.Inside); };
    files.OnChanged = echo.OnChanged;
  }

  TTempDir temp;
  const fs::path dir = temp.Path();
  TLinkList links;
  TAreaManager echo{TAreaKind::Echo, links};
  TAreaManager files{TAreaKind::File, links};
  // step is built from links, echo and files, so it must be declared after them.
  TAreaManagerStep step{links, echo, files};
  TCountingOwner owner;
};

TEST_F(ArealistImportTest, CrashmailListIsMergedOnTheOwnerThread) {
  // The subject is upper-case but still matches the title "AreaFix list of areas", because titles
  // compare without regard to case.
  const auto mail = Netmail({2, 5020, 1042, 0}, u"Hub Sysop", u"AREAFIX LIST OF AREAS", CrashmailList);
  std::optional<TArealistImport> imported = step.TryImport(*mail, owner);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->UplinkName, u"Hub");
  // The header, separator, blank and footer lines give no areas, so only TEST.ONE and TEST.TWO are
  // counted.
  EXPECT_EQ(imported->NewAreas, 2);
  EXPECT_EQ(owner.Calls, 1);
  ASSERT_EQ(echo.Entries().size(), 2u);
  EXPECT_EQ(echo.Entries()[0].Name, "TEST.ONE");
  // Index 1 is the hub, which was added after the other link.
  EXPECT_EQ(echo.Entries()[0].Uplink, 1);
  EXPECT_EQ(echo.Entries()[0].Description, u"The first test echo");
  EXPECT_TRUE(files.Entries().empty());
  // The same list again brings nothing new.
  EXPECT_EQ(step.TryImport(*mail, owner)->NewAreas, 0);
}

TEST_F(ArealistImportTest, OnlyTheUplinksRobotWithAKnownSubjectIsRecognised) {
  struct TCase {
    const char* What;
    TFidoAddr From;
    const char16_t* Name;
    const char16_t* Subject;
  } const cases[] = {
      {"another point of the hub", {2, 5020, 1042, 1}, u"Hub Sysop", u"AreaFix response"},
      {"unknown address", {2, 5020, 9, 0}, u"Hub Sysop", u"AreaFix response"},
      {"another sender", {2, 5020, 1042, 0}, u"Somebody", u"AreaFix response"},
      {"sender name differs in case", {2, 5020, 1042, 0}, u"hub sysop", u"AreaFix response"},
      {"subject not among the titles", {2, 5020, 1042, 0}, u"Hub Sysop", u"Re: hello"},
  };
  for (const TCase& c : cases) {
    EXPECT_FALSE(step.TryImport(*Netmail(c.From, c.Name, c.Subject, CrashmailList), owner)) << c.What;
  }
  // A rejected mail never reaches the owner.
  EXPECT_EQ(owner.Calls, 0);
  EXPECT_TRUE(echo.Entries().empty());
}

TEST_F(ArealistImportTest, FileScanListsGoToTheFileManagerWithItsLayout) {
  const auto mail = Netmail({2, 5020, 1042, 0}, u"Filefix", u"files", {u"NODEDIFF", u"FILEBONE"});
  // RecognizeArealist only identifies the robot and kind without merging; "files" matches the
  // title "Files" ignoring case, and "Filefix" is the file robot's sender.
  std::optional<TArealistMatch> match = RecognizeArealist(*mail, links);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->Kind, TAreaKind::File);
  EXPECT_EQ(step.TryImport(*mail, owner)->NewAreas, 2);
  EXPECT_EQ(files.Entries().size(), 2u);
  EXPECT_TRUE(echo.Entries().empty());
}

}  // namespace

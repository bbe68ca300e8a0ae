/*
 * Tests text groups: the default group, and saving and loading the list in a wide registry form
 * and an older single-byte form. Deleting or moving a group renumbers the group indexes held by
 * areas through index observers, each given a remap from old to new index. Observers hear of a
 * change before OnChange fires. Also covers origin choice and expanding parts against a message.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "core/WinRegistry.h"
#include "msgbase/model/Mail.h"
#include "msgbase/text/DefaultTextGroup.h"
#include "msgbase/text/RandomIndex.h"
#include "msgbase/text/TextGroup.h"
#include "msgbase/text/TextGroupList.h"

namespace {

using TLines = std::vector<std::u16string>;

std::string ReadFixture(const std::string& name) {
  // Binary mode passes the fixture bytes to ImportText unchanged.
  std::ifstream in(std::string(HARBINET_TEST_DATA) + "/textgroups/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every part of a group, in store order, with the name in front.
std::vector<TLines> Contents(const TTextGroup& g) {
  // The name goes in as a one-line entry, so groups that differ only in name compare unequal.
  std::vector<TLines> all{{g.Name}};
  for (TTextPart part : AllTextParts) all.push_back(g.Part(part));
  return all;
}

// For each index, also checks that the list's own name entry agrees with the group's Name, then
// collects the contents in list order.
std::vector<std::vector<TLines>> Contents(const TTGList& list) {
  std::vector<std::vector<TLines>> all;
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Name(i), list.Item(i)->Name);
    all.push_back(Contents(*list.Item(i)));
  }
  return all;
}

// The reply header mixes an empty line with Cyrillic and a character outside the BMP.
// ForwardFooter holds a single empty line, so encoding and empty lines both go through the store.
std::unique_ptr<TTextGroup> SampleGroup(const std::u16string& name) {
  auto g = std::make_unique<TTextGroup>();
  g->Name = name;
  g->ReplyHeader = {u"Hallo %of,", u"", u"Grüße – Привет 😀"};
  g->ForwardFooter = {u""};
  g->Origins = {u"Erster", u"Zweiter"};
  return g;
}

// The list with three groups, and the positions the areas of a profile hold.
struct TListWithAreas {
  TVPTexts texts;
  std::vector<int> areas;
  int notifications = 0;

  // Groups A, B and C sit at 0, 1 and 2. The observer passes every held area index through each
  // remap and counts the notifications.
  explicit TListWithAreas(std::vector<int> areaGroups) : areas(std::move(areaGroups)) {
    for (const char16_t* name : {u"A", u"B", u"C"}) texts.AddTextGroup(SampleGroup(name));
    texts.AddIndexObserver([this](const TTextGroupRemap& remap) {
      ++notifications;
      for (int& a : areas) a = remap(a);
    });
  }

  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    for (int i = 0; i < texts.Count(); ++i) names.push_back(texts.Item(i)->Name);
    return names;
  }
};

}  // namespace

TEST(DefaultTextGroup, EveryPartAsTheSettingsCommandCreatesIt) {
  const std::u16string r = u">-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-<";
  // The ruler must be 77 characters, the same width the footer's middle line is checked for below.
  ASSERT_EQ(r.size(), 77u);
  const std::u16string s = u"               Punkt Meier";
  TTextGroup g = NewDefaultTextGroup(u"Punkt Meier");

  // The user name only goes into the footers; the group name stays the fixed default.
  EXPECT_EQ(g.Name, u"Neue Gruppe");
  EXPECT_EQ(g.Origins, TLines{u"Original Harbinet Origin!"});
  EXPECT_EQ(g.NewHeader, (TLines{u"Hallo %newdestfirst,", u""}));
  EXPECT_EQ(g.NewFooter, (TLines{u"", u"Bis denne ...", s}));
  EXPECT_EQ(g.ReplyHeader, (TLines{u"Hallo %of!", u"", u"Am %dt schriebst Du an %dn:", u""}));
  EXPECT_EQ(g.ReplyFooter, (TLines{u"", u"Bis denne ...", s}));
  EXPECT_EQ(g.CommentHeader, (TLines{u"//Hallo %df,//", u"", u"am *%dt* um *%ti* schrieb *%on*",
                                     u"in der Area *%ar* eine Mail an Dich", u"zum Thema *\"%su\"*.", u""}));
  EXPECT_EQ(g.CommentFooter, (TLines{u"", u"Bis denne ...", s}));
  EXPECT_EQ(g.ForwardHeader,
            (TLines{r, u"> Diese Nachricht wurde _weitergeleitet_! Die Originalmail war:               <", r,
                    u"> Area: *%ar*", u">  Von: *%on(%oa)*", u">   An: *%dn*", u"> Betr: *%su*",
                    u"> Zeit: *%dt* *%ti*", r, u""}));
  EXPECT_EQ(g.ForwardFooter,
            (TLines{r, u">                    Ende der weitergeleiteten Nachricht                    <", r, u"",
                    u"Bis denne ...", s}));
  EXPECT_EQ(g.ForwardFooter[1].size(), 77u);
}

// With an empty user name, each footer ends at the closing line. The forward footer then has five
// lines: ruler, middle line, ruler, blank, closing.
TEST(DefaultTextGroup, FootersEndWithoutNameLineWhenTheUserHasNoName) {
  TTextGroup g = NewDefaultTextGroup(u"");
  for (const TLines* footer : {&g.NewFooter, &g.ReplyFooter, &g.CommentFooter})
    EXPECT_EQ(*footer, (TLines{u"", u"Bis denne ..."}));
  EXPECT_EQ(g.ForwardFooter.back(), u"Bis denne ...");
  EXPECT_EQ(g.ForwardFooter.size(), 5u);
}

// Groups and lines are numbered from 1. An empty line is stored as a present empty value, not left
// out. The name "Fido – Grüße" has 12 UTF-16 units and is stored as 24 bytes, with no terminator
// counted. Saving the reloaded list gives an identical export, so save output depends only on the
// contents.
TEST(TextGroupStore, WideFormSavesAndReloadsIdentically) {
  TVPTexts texts;
  texts.AddTextGroup(SampleGroup(u"Fido – Grüße"));
  texts.AddTextGroup(std::make_unique<TTextGroup>(NewDefaultTextGroup(u"Jörg")));
  texts.AddTextGroup(SampleGroup(u"Fido – Grüße"));  // names need not be unique

  TWinRegistry store;
  texts.Save(store);
  EXPECT_EQ(store.ReadInteger("TextgroupsW", "Count", -1), 3);
  EXPECT_EQ(store.ReadWideString("TextgroupsW\\Textgroup1\\ReplyHeader", "Line2", u"missing"), u"");
  EXPECT_EQ(store.DataSize("TextgroupsW\\Textgroup1", "Name"), 2 * 12);

  TVPTexts reloaded;
  reloaded.Load(store);
  EXPECT_EQ(Contents(reloaded), Contents(texts));

  TWinRegistry again;
  reloaded.Save(again);
  EXPECT_EQ(again.ExportText(), store.ExportText());
}

TEST(TextGroupStore, LegacyFormReadsAsWindows1252AndIsWrittenBackWide) {
  TWinRegistry store;
  store.ImportText(ReadFixture("legacy_textgroups.reg"));
  const std::string legacyBefore = store.ExportText();

  TVPTexts texts;
  texts.Load(store);
  ASSERT_EQ(texts.Count(), 2);
  const TTextGroup& first = *texts.Item(0);
  EXPECT_EQ(first.Name, u"Grüße");
  EXPECT_EQ(texts.Name(0), u"Grüße");
  EXPECT_EQ(first.ReplyHeader, (TLines{u"Hallo %of,", u"", u"Schöne Grüße – ¤"}));
  EXPECT_EQ(first.Origins, (TLines{u"Erster Origin", u"?", u"Dritter Origin"}));
  EXPECT_TRUE(first.NewFooter.empty());
  // The second group of the fixture loads with the name Untitled.
  EXPECT_EQ(texts.Item(1)->Name, u"Untitled");
  EXPECT_EQ(texts.Item(1)->ForwardFooter, TLines{u"Ende"});

  // Saving writes the wide key, while the old single-byte value stays in place.
  texts.Save(store);
  ASSERT_TRUE(store.KeyExists("TextgroupsW"));
  EXPECT_EQ(store.ReadString("Textgroups\\Textgroup1", "Name", ""), "Gr\xFC\xDF" "e");

  TVPTexts reloaded;
  reloaded.Load(store);
  EXPECT_EQ(Contents(reloaded), Contents(texts));

  // Once the wide key is deleted, the export equals the one from before the load, so the save
  // never touched the legacy key.
  store.DeleteKey("TextgroupsW");
  EXPECT_EQ(store.ExportText(), legacyBefore) << "the legacy key is left as it was";
}

// The legacy key is read only when there is no TextgroupsW key at all. A wide key without Count
// gives an empty list, not the legacy groups. Each load also discards the group added beforehand.
TEST(TextGroupStore, LegacyKeyIsReadOnlyWhenTheWideKeyIsAbsent) {
  struct TCase {
    const char* what;
    bool wideKey;
    int wideCount;  // < 0: no Count value
    std::vector<std::u16string> names;
  };
  const TCase cases[] = {
      {"no wide key", false, 0, {u"Grüße", u"Untitled"}},
      {"wide key with groups", true, 1, {u"Wide"}},
      {"wide key holding no Count", true, -1, {}},
  };
  for (const TCase& c : cases) {
    TWinRegistry store;
    store.ImportText(ReadFixture("legacy_textgroups.reg"));
    if (c.wideKey) {
      store.WriteWideString("TextgroupsW\\Textgroup1", "Name", u"Wide");
      if (c.wideCount >= 0) store.WriteInteger("TextgroupsW", "Count", c.wideCount);
    }
    TVPTexts texts;
    texts.AddTextGroup(SampleGroup(u"replaced by the load"));
    texts.Load(store);
    std::vector<std::u16string> names;
    for (int i = 0; i < texts.Count(); ++i) names.push_back(texts.Name(i));
    EXPECT_EQ(names, c.names) << c.what;
  }
}

// Saving a shorter list removes the third group's key and the surplus lines of a shortened part,
// and lowers the stored count to 2.
TEST(TextGroupStore, ShorterListLeavesNoGroupOrLineOfTheLongerOneBehind) {
  TVPTexts texts;
  for (const char16_t* name : {u"A", u"B", u"C"}) texts.AddTextGroup(SampleGroup(name));
  TWinRegistry store;
  texts.Save(store);

  texts.DeleteTextGroup(2);
  texts.Item(0)->ReplyHeader = {u"nur eine Zeile"};
  texts.Save(store);

  EXPECT_FALSE(store.KeyExists("TextgroupsW\\Textgroup3"));
  EXPECT_FALSE(store.ValueExists("TextgroupsW\\Textgroup1\\ReplyHeader", "Line2"));
  EXPECT_EQ(store.ReadInteger("TextgroupsW", "Count", -1), 2);
  TVPTexts reloaded;
  reloaded.Load(store);
  EXPECT_EQ(Contents(reloaded), Contents(texts));
}

// A negative group count loads as an empty list. A line count of INT32_MAX with only Line1 present
// loads just that one line.
TEST(TextGroupStore, DamagedCountsAreBounded) {
  TWinRegistry store;
  store.WriteInteger("TextgroupsW", "Count", -5);
  TVPTexts texts;
  texts.Load(store);
  EXPECT_EQ(texts.Count(), 0);

  store.WriteInteger("TextgroupsW", "Count", 1);
  store.WriteInteger("TextgroupsW\\Textgroup1\\Origins", "Count", INT32_MAX);
  store.WriteWideString("TextgroupsW\\Textgroup1\\Origins", "Line1", u"echt");
  texts.Load(store);
  ASSERT_EQ(texts.Count(), 1);
  EXPECT_EQ(texts.Item(0)->Origins, std::vector<std::u16string>{u"echt"});
}

// Loading three groups fires OnChange once, not once per group.
TEST(TextGroupStore, LoadReportsOneChange) {
  TWinRegistry store;
  TVPTexts source;
  for (const char16_t* name : {u"A", u"B", u"C"}) source.AddTextGroup(SampleGroup(name));
  source.Save(store);
  TVPTexts texts;
  int changes = 0;
  texts.OnChange = [&](TPubLst&) { ++changes; };
  texts.Load(store);
  EXPECT_EQ(changes, 1);
}

// The deleted index becomes -1, higher indexes drop by one, and lower ones and -1 stay as they
// are. For example, deleting 1 maps 7 to 6 and 0 to 0.
TEST(TextGroupIndex, RemapAfterDeleteClearsHoldersOfTheGroupAndLowersOnlyThoseAbove) {
  struct TCase {
    int index, deleted, expected;
  };
  const TCase cases[] = {
      {0, 0, -1}, {1, 0, 0}, {2, 0, 1}, {-1, 0, -1}, {1, 1, -1}, {0, 1, 0},
      {2, 1, 1},  {7, 1, 6}, {-1, 2, -1}, {1, 2, 1}, {2, 2, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(RemapGroupIndexAfterDelete(c.index, c.deleted), c.expected) << c.index << " after deleting " << c.deleted;
}

// Areas start on -1, 0, 1, 2 and 10. The 10 becomes 9 even though no group has that index, because
// the remap only compares against the deleted index.
TEST(TextGroupIndex, DeletingAGroupMendsTheAreasThatUsedIt) {
  struct TCase {
    int deleted;
    std::vector<int> areas;
    std::vector<std::u16string> names;
  };
  const TCase cases[] = {
      {0, {-1, -1, 0, 1, 9}, {u"B", u"C"}},
      {1, {-1, 0, -1, 1, 9}, {u"A", u"C"}},
      {2, {-1, 0, 1, -1, 9}, {u"A", u"B"}},
  };
  for (const TCase& c : cases) {
    TListWithAreas list({-1, 0, 1, 2, 10});
    list.texts.DeleteTextGroup(c.deleted);
    EXPECT_EQ(list.areas, c.areas) << "deleted " << c.deleted;
    EXPECT_EQ(list.Names(), c.names);
  }
}

// OnChange already sees remapped areas. Deleting B turns {0,1,2} into {0,-1,1}. Moving group 0
// down then swaps indexes 0 and 1, giving {1,-1,0}.
TEST(TextGroupIndex, AreasAreInStepBeforeTheListReportsItsChange) {
  TListWithAreas list({0, 1, 2});
  std::vector<std::vector<int>> seen;
  list.texts.OnChange = [&](TPubLst&) { seen.push_back(list.areas); };
  list.texts.DeleteTextGroup(1);
  list.texts.MoveTextGroupDown(0);
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0, -1, 1}, {1, -1, 0}}));
}

// A move swaps two neighbours, and the areas on them swap with them while -1 stays. Each move
// gives one notification.
TEST(TextGroupIndex, MovesKeepEveryAreaOnItsGroup) {
  TListWithAreas list({-1, 0, 1, 2});
  list.texts.MoveTextGroupUp(2);
  EXPECT_EQ(list.Names(), (std::vector<std::u16string>{u"A", u"C", u"B"}));
  EXPECT_EQ(list.areas, (std::vector<int>{-1, 0, 2, 1}));
  list.texts.MoveTextGroupDown(0);
  EXPECT_EQ(list.Names(), (std::vector<std::u16string>{u"C", u"A", u"B"}));
  EXPECT_EQ(list.areas, (std::vector<int>{-1, 1, 2, 0}));
  EXPECT_EQ(list.notifications, 2);
}

// Moves past either end and deletes outside the list change nothing, and neither observers nor
// OnChange hear of them.
TEST(TextGroupIndex, MovesPastEitherEndAndBadDeletesChangeNothing) {
  TListWithAreas list({0, 1, 2});
  int changes = 0;
  list.texts.OnChange = [&](TPubLst&) { ++changes; };
  list.texts.MoveTextGroupUp(0);
  list.texts.MoveTextGroupDown(2);
  list.texts.MoveTextGroupUp(3);
  list.texts.MoveTextGroupDown(-1);
  list.texts.DeleteTextGroup(3);
  list.texts.DeleteTextGroup(-1);
  EXPECT_EQ(list.Names(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
  EXPECT_EQ(list.areas, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list.notifications, 0);
  EXPECT_EQ(changes, 0);
}

TEST(TextGroupIndex, RemovedObserverIsNoLongerTold) {
  TVPTexts texts;
  texts.AddTextGroup(SampleGroup(u"A"));
  int told = 0;
  // The id returned here is the handle RemoveIndexObserver takes.
  const int id = texts.AddIndexObserver([&](const TTextGroupRemap&) { ++told; });
  texts.RemoveIndexObserver(id);
  texts.DeleteTextGroup(0);
  EXPECT_EQ(told, 0);
}

// GroupAt returns nullptr for -1 and for Count, here 3.
TEST(TextGroupIndex, GroupAtGivesNoneOutsideTheList) {
  TListWithAreas list({});
  EXPECT_EQ(list.texts.GroupAt(-1), nullptr);
  EXPECT_EQ(list.texts.GroupAt(3), nullptr);
  EXPECT_EQ(list.texts.GroupAt(2)->Name, u"C");
}

TEST(TextGroupList, RenameChangesEntryAndGroupName) {
  TVPTexts texts;
  texts.AddTextGroup(SampleGroup(u"Alt"));
  texts.RenameTextGroup(0, u"Neu");
  EXPECT_EQ(texts.Name(0), u"Neu");
  EXPECT_EQ(texts.Item(0)->Name, u"Neu");
}

// A null group or one with no origins gives the default. Without random, every call takes the
// first origin.
TEST(ChooseOrigin, DefaultWithoutOriginsFirstWithoutRandom) {
  TTextGroup none;
  TTextGroup three;
  three.Origins = {u"eins", u"zwei", u"drei"};
  EXPECT_EQ(ChooseOrigin(nullptr, true, u"Vorgabe"), u"Vorgabe");
  EXPECT_EQ(ChooseOrigin(&none, true, u"Vorgabe"), u"Vorgabe");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ChooseOrigin(&three, false, u"Vorgabe"), u"eins");
}

TEST(ChooseOrigin, RandomDrawsEveryOriginAndNothingElse) {
  TTextGroup three;
  three.Origins = {u"eins", u"zwei", u"drei"};
  std::set<std::u16string> seen;
  // With three origins, the chance that 300 draws miss any one of them is about 3·(2/3)^300, so
  // this check does not flake in practice.
  for (int i = 0; i < 300; ++i) seen.insert(ChooseOrigin(&three, true, u"Vorgabe"));
  EXPECT_EQ(seen, (std::set<std::u16string>{u"eins", u"zwei", u"drei"}));
}

TEST(RandomIndex, StaysInRangeWhenDrawnFromManyThreads) {
  std::vector<std::jthread> threads;
  std::vector<bool> outOfRange(4, false);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &outOfRange] {
      for (int i = 0; i < 2000; ++i)
        if (RandomIndex(7) >= 7) outOfRange[t] = true;
    });
  // Clearing the vector destroys the jthreads, which join, so every draw has finished before the
  // check.
  threads.clear();
  EXPECT_EQ(outOfRange, std::vector<bool>(4, false));
  // A range of 0 yields 0.
  EXPECT_EQ(RandomIndex(0), 0u);
}

TEST(TextGroupParts, NewPartsStayAsTheyAreOthersExpandAgainstTheMessage) {
  std::string bytes(34, '\0');
  bytes += std::string("Erika Muster") + '\0' + "Max Muster" + '\0' + "Frage" + '\0' + "Text";
  TMailHeader header;
  header.ToName.Assign("Erika Muster");
  header.FromName.Assign("Max Muster");
  header.Subject.Assign("Frage");
  header.AreaTag.Assign("FIDO.GER");
  TMail mail(bytes, header);

  TTextGroup g = NewDefaultTextGroup(u"");
  TLines lines{u"davor"};
  g.AppendPart(TTextPart::NewHeader, lines);
  // AppendPart copies a part unchanged behind the lines already there, with no placeholders
  // expanded.
  EXPECT_EQ(lines, (TLines{u"davor", u"Hallo %newdestfirst,", u""}));

  lines.clear();
  g.AppendExpandedPart(TTextPart::ReplyHeader, mail, lines);
  ASSERT_EQ(lines.size(), g.ReplyHeader.size());
  // %of expands to the sender's first name. Only the end of the third line is checked, because its
  // start holds the expanded date.
  EXPECT_EQ(lines[0], u"Hallo Max!");
  EXPECT_TRUE(lines[2].ends_with(u" schriebst Du an Erika Muster:"));

  g.ForwardHeader = {u"Grüße an %dn – %ar"};
  lines.clear();
  g.AppendExpandedPart(TTextPart::ForwardHeader, mail, lines);
  // %dn expands to the receiver name and %ar to the area tag, and non-ASCII text around them is
  // kept.
  EXPECT_EQ(lines, TLines{u"Grüße an Erika Muster – FIDO.GER"});
}

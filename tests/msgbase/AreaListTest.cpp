// The area list: loading with its rules, saving, adding, the check for area
// files of no listed area, and positions that follow the uplink and text
// group lists.
#include <gtest/gtest.h>

#include "AreaTestSupport.h"
#include "core/SafeFileName.h"
#include "core/UserNotifier.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaListOrder.h"
#include "msgbase/text/TextGroupList.h"

namespace fs = std::filesystem;

namespace {
class TAnswers : public TUserNotifier {
public:
  explicit TAnswers(bool answer) : answer_(answer) { SetUserNotifier(this); }
  ~TAnswers() override { SetUserNotifier(nullptr); }
  void ShowError(const std::u16string& text) override { Errors.push_back(text); }
  bool AskYesNo(const std::u16string& text) override {
    Questions.push_back(text);
    return answer_;
  }
  std::vector<std::u16string> Errors, Questions;

private:
  bool answer_;
};

TStoredArea Stored(const std::string& name, const std::string& file, uint8_t type, int32_t uplink = -1) {
  TStoredArea area;
  area.Name = name;
  area.Filename = file;
  area.Settings.Type = type;
  area.Settings.Uplink = uplink;
  return area;
}

void StoreAreas(TWinRegistry& store, const std::vector<TStoredArea>& areas) {
  for (size_t i = 0; i < areas.size(); ++i) SaveStoredArea(store, "Areas\\Area" + std::to_string(i + 1), areas[i]);
  store.WriteInteger("Areas", "Count", static_cast<int32_t>(areas.size()));
}

std::vector<std::string> Names(const TAreaList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.Item(i)->Name());
  return names;
}

void Touch(const fs::path& file) { std::ofstream(file) << "HBPB"; }

class AreaList : public ::testing::Test {
protected:
  TTempDir dir;
  TWinRegistry store;
  TAreaList list;
};
}  // namespace

TEST_F(AreaList, EmptyProfileGetsNetmailDupesAndBad) {
  list.Load(store, dir.Path(), 0, 2);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"NETMAIL", "DUPES", "BAD"}));
  EXPECT_EQ(list.Item(0)->Type(), AreaType::Netmail);
  EXPECT_EQ(list.Item(1)->Type(), AreaType::Dupes);
  EXPECT_EQ(list.Item(2)->Type(), AreaType::Badmail);
  EXPECT_EQ(list.Item(2)->BasePath(), dir.Path() / "BADMAIL");
  EXPECT_EQ(list.Prototype().Settings.Type, AreaType::Prototype);
  EXPECT_EQ(list.Prototype().Name, "Prototyp");
}

TEST_F(AreaList, DropsEmptyAndRepeatedNamesKeepsSeparatorsAndForcesTypes) {
  StoreAreas(store, {Stored("fido.ger", "fido.ger", AreaType::Echomail), Stored("FIDO.GER", "other", AreaType::Echomail),
                     Stored("", "", AreaType::Echomail), Stored("!SEP!", "Separator", AreaType::Echomail),
                     Stored("!SEP!", "Separator", AreaType::Separator), Stored("REPORT", "REPORT", AreaType::Echomail),
                     Stored("NETMAIL", "NETMAIL", AreaType::Echomail), Stored("bad", "BADMAIL", AreaType::Internal)});
  TLogCapture log;
  list.Load(store, dir.Path(), 0, 2);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"DUPES", "fido.ger", "!SEP!", "!SEP!", "REPORT", "NETMAIL", "bad"}));
  EXPECT_EQ(list.Item(2)->Type(), AreaType::Separator);
  EXPECT_EQ(list.Item(3)->Type(), AreaType::Separator);
  EXPECT_EQ(list.Item(4)->Type(), AreaType::Report);
  EXPECT_EQ(list.Item(5)->Type(), AreaType::Netmail);
  EXPECT_EQ(list.Item(6)->Type(), AreaType::Badmail);
  EXPECT_TRUE(log.Has("Stored area 2 repeats the name FIDO.GER"));
  EXPECT_TRUE(log.Has("Stored area 3 has no name"));
  EXPECT_EQ(list.FindByName("Fido.Ger"), list.Item(1));
  EXPECT_EQ(list.FindByName("!SEP!"), nullptr);
  EXPECT_EQ(list.FindByName("nowhere"), nullptr);
}

TEST_F(AreaList, AreasOfEveryTypeLoadSaveAndReloadIdentically) {
  std::vector<TStoredArea> areas = {Stored("NETMAIL", "NETMAIL", AreaType::Netmail),
                                    Stored("DUPES", "DUPES", AreaType::Dupes), Stored("BAD", "BADMAIL", AreaType::Badmail)};
  TStoredArea echo = Stored("FIDO.GER", "FIDO.GER", AreaType::Echomail, 1);
  echo.Settings.Textgroup = 2;
  echo.Settings.DefaultEncoding = 4;
  echo.Settings.NoSZ = false;
  echo.Settings.RandomOrig = false;
  echo.Settings.MaxAge = 30;
  echo.Settings.ApplyNumber = false;
  echo.LastRead = 12;
  echo.LastImport = 3;
  TRegValue flags;
  flags.Kind = TRegValueKind::Integer;
  flags.Number = 4;
  echo.Settings.Masks.DisplayMask.SetValue("Flags", flags);
  areas.push_back(echo);
  areas.push_back(Stored("old", "old", AreaType::Unused));
  areas.push_back(Stored("!SEP!", "Separator", AreaType::Separator));
  areas.push_back(Stored("REPORT", "REPORT", AreaType::Report));
  areas.push_back(Stored("template", "template", AreaType::Prototype));
  areas.push_back(Stored("Privat", "Privat", AreaType::Internal));
  areas.push_back(Stored("mail", "mail", AreaType::Email));
  areas.push_back(Stored("comp.lang.c++", "comp.lang.c++", AreaType::Newsgroup));
  StoreAreas(store, areas);
  TStoredArea prototype = Stored("Prototyp", "Prototyp", AreaType::Prototype);
  prototype.Settings.MaxNumber = 50;
  prototype.Settings.Textgroup = 1;
  SaveStoredArea(store, TAreaList::PrototypeKey, prototype);
  store.WriteInteger(TAreaList::ListKey, TAreaList::EarlierFilesRemovedValue, 1);

  list.Load(store, dir.Path(), 2, 2);
  ASSERT_EQ(list.Count(), 11);
  EXPECT_EQ(list.Item(3)->Settings(), echo.Settings);
  EXPECT_EQ(list.Item(3)->LastRead(), 12);
  EXPECT_EQ(list.Prototype().Settings.MaxNumber, 50);

  TWinRegistry saved;
  list.Save(saved);
  EXPECT_EQ(saved.ExportText(), store.ExportText());

  TAreaList reloaded;
  reloaded.Load(saved, dir.Path(), 2, 2);
  TWinRegistry savedAgain;
  reloaded.Save(savedAgain);
  EXPECT_EQ(savedAgain.ExportText(), saved.ExportText());
}

TEST_F(AreaList, MissingFixedAreaIsConfiguredFromItsOwnKey) {
  store.WriteString(TAreaList::BadmailKey, "Name", "Schrott");
  store.WriteInteger(TAreaList::BadmailKey, "MaxAge", 7);
  store.WriteInteger(TAreaList::BadmailKey, "Type", AreaType::Echomail);
  list.Load(store, dir.Path(), 0, 2);
  TArea* bad = list.FindByName("BAD");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->Settings().MaxAge, 7);
  EXPECT_EQ(bad->Type(), AreaType::Badmail);
  EXPECT_EQ(bad->BasePath().filename(), "BADMAIL");
}

TEST_F(AreaList, SavingAShorterListRemovesTheEntriesAbove) {
  StoreAreas(store, {Stored("NETMAIL", "NETMAIL", AreaType::Netmail), Stored("DUPES", "DUPES", AreaType::Dupes),
                     Stored("BAD", "BADMAIL", AreaType::Badmail), Stored("a", "a", AreaType::Echomail),
                     Stored("A", "A", AreaType::Echomail)});
  list.Load(store, dir.Path(), 0, 2);
  list.Save(store);
  EXPECT_EQ(store.ReadInteger("Areas", "Count", 0), 4);
  EXPECT_FALSE(store.KeyExists("Areas\\Area5"));
  EXPECT_TRUE(store.KeyExists("Areas\\Prototype"));
}

TEST_F(AreaList, UplinkThatPointsNowhereIsLoggedAndDropped) {
  StoreAreas(store, {Stored("far", "far", AreaType::Echomail, 5), Stored("near", "near", AreaType::Echomail, 1),
                     Stored("none", "none", AreaType::Echomail, -3)});
  {
    TLogCapture log;
    list.Load(store, dir.Path(), 2, 2);
    EXPECT_TRUE(log.Has("Area far: uplink 6 does not exist (2 uplinks)"));
  }
  EXPECT_EQ(list.FindByName("far")->Settings().Uplink, -1);
  EXPECT_EQ(list.FindByName("near")->Settings().Uplink, 1);
  EXPECT_EQ(list.FindByName("none")->Settings().Uplink, -1);

  // Without any uplink there is nothing to point to and nothing to report.
  TLogCapture log;
  TAreaList withoutUplinks;
  withoutUplinks.Load(store, dir.Path(), 0, 2);
  EXPECT_EQ(withoutUplinks.FindByName("near")->Settings().Uplink, -1);
  EXPECT_FALSE(log.Has("does not exist"));
}

TEST_F(AreaList, UplinkPositionsFollowMovesAndDeletes) {
  StoreAreas(store, {Stored("u0", "u0", AreaType::Echomail, 0), Stored("u1", "u1", AreaType::Echomail, 1),
                     Stored("u2", "u2", AreaType::Echomail, 2)});
  list.Load(store, dir.Path(), 3, 2);
  auto uplinks = [&] {
    return std::vector<int>{list.FindByName("u0")->Settings().Uplink, list.FindByName("u1")->Settings().Uplink,
                            list.FindByName("u2")->Settings().Uplink};
  };
  list.UplinkDeleted(1);
  EXPECT_EQ(uplinks(), (std::vector<int>{0, -1, 1}));
  list.UplinkMoved(0, 1);
  EXPECT_EQ(uplinks(), (std::vector<int>{1, -1, 0}));
}

TEST_F(AreaList, TextGroupPositionsFollowTheTextGroupList) {
  TVPTexts texts;
  for (const char16_t* name : {u"A", u"B", u"C"}) {
    auto group = std::make_unique<TTextGroup>();
    group->Name = name;
    texts.AddTextGroup(std::move(group));
  }
  texts.AddIndexObserver([this](const TTextGroupRemap& remap) { list.RemapTextGroups(remap); });
  std::vector<TStoredArea> areas;
  for (int group : {0, 1, 2, -1}) {
    areas.push_back(Stored("g" + std::to_string(group), "g" + std::to_string(group), AreaType::Echomail));
    areas.back().Settings.Textgroup = group;
  }
  StoreAreas(store, areas);
  list.Load(store, dir.Path(), 0, 2);
  texts.DeleteTextGroup(1);
  std::vector<int> groups;
  for (const char* name : {"g0", "g1", "g2", "g-1"}) groups.push_back(list.FindByName(name)->Settings().Textgroup);
  EXPECT_EQ(groups, (std::vector<int>{0, -1, 1, -1}));
}

TEST_F(AreaList, AddAreaTakesThePrototypeButNotItsUplink) {
  list.Load(store, dir.Path(), 0, 2);
  TAreaSettings prototype = list.Prototype().Settings;
  prototype.MaxAge = 5;
  prototype.Textgroup = 3;
  prototype.Uplink = 4;
  prototype.DefaultEncoding = 5;
  list.SetPrototypeSettings(prototype);

  TArea* area = list.AddArea("a/b:c", "a/b:c", AreaType::Echomail, 1);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(list.Item(list.Count() - 1), area);
  EXPECT_EQ(area->BasePath(), dir.Path() / "a.b.c");
  TAreaSettings s = area->Settings();
  EXPECT_EQ(s.Type, AreaType::Echomail);
  EXPECT_EQ(s.Uplink, 1);
  EXPECT_EQ(s.MaxAge, 5);
  EXPECT_EQ(s.Textgroup, 3);
  EXPECT_EQ(s.DefaultEncoding, 5);
  EXPECT_EQ(list.AddArea("../../etc", "../../etc", AreaType::Echomail, -1)->BasePath(), dir.Path() / "_.....etc");
}

TEST_F(AreaList, AddAreaRefusesATakenOrEmptyName) {
  list.Load(store, dir.Path(), 0, 2);
  TAnswers user(false);
  const int before = list.Count();
  EXPECT_EQ(list.AddArea("netmail", "x", AreaType::Echomail, -1), nullptr);
  ASSERT_EQ(user.Errors.size(), 1u);
  EXPECT_EQ(user.Errors[0], u"Die Area \"netmail\" existiert bereits!");
  EXPECT_EQ(list.AddArea("", "x", AreaType::Echomail, -1), nullptr);
  EXPECT_EQ(list.AddAreaSilently("NetMail", "x", AreaType::Echomail, -1), nullptr);
  EXPECT_EQ(user.Errors.size(), 2u);
  EXPECT_EQ(list.Count(), before);

  list.AddSeparator();
  list.AddSeparator();
  EXPECT_EQ(list.Count(), before + 2);
  EXPECT_EQ(list.Item(before)->BasePath().filename(), "Separator");

  EXPECT_EQ(list.AddArea(std::string(300, 'n'), "n", AreaType::Echomail, -1)->Name().size(), 255u);
}

TEST_F(AreaList, ReportAreaIsCreatedOnce) {
  list.Load(store, dir.Path(), 0, 2);
  TArea& report = list.ReportArea();
  EXPECT_EQ(report.Type(), AreaType::Report);
  EXPECT_EQ(report.BasePath().filename(), "REPORT");
  EXPECT_EQ(&list.ReportArea(), &report);
}

TEST_F(AreaList, UnlistedAreaFilesAreOfferedAndAddedOnYes) {
  StoreAreas(store, {Stored("a/b:c", "a/b:c", AreaType::Echomail)});
  for (const char* file : {"a.b.c", "Other", "BADMAIL", "REPORT", "Separator"}) Touch(dir.Path() / (std::string(file) + ".PackedBody"));
  Touch(dir.Path() / "Lonely.PackedIndex");
  {
    TAnswers user(false);
    list.Load(store, dir.Path(), 2, 2);
    ASSERT_EQ(user.Questions.size(), 1u);
    EXPECT_EQ(user.Questions[0],
              u"Soll die Area \"Other\" hinzugefügt werden? ACHTUNG: Falls die Area nicht von Ihrer "
              u"Default-Verbindung bezogen wird, müssen Sie anschließend noch die Verbindung korrigieren!");
    EXPECT_EQ(list.FindByName("Other"), nullptr);
  }
  TAnswers user(true);
  TAreaList accepted;
  accepted.Load(store, dir.Path(), 2, 2);
  TArea* other = accepted.FindByName("Other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Type(), AreaType::Echomail);
  EXPECT_EQ(other->Settings().Uplink, 0);
  EXPECT_EQ(other->BasePath(), dir.Path() / "Other");
  EXPECT_TRUE(accepted.UnlistedAreaFiles().empty());
}

TEST_F(AreaList, CountersAreComputedWhenLoading) {
  {
    TArea area("FIDO", dir.Path() / "FIDO");
    area.AddMessage(AreaMail("one", MailStatus::Unread));
    area.AddMessage(AreaMail("two", MailStatus::Unread | MailStatus::ToUser));
    area.AddMessage(AreaMail("three", MailStatus::Unsent));
    ASSERT_TRUE(area.Flush(false));
  }
  StoreAreas(store, {Stored("FIDO", "FIDO", AreaType::Echomail), Stored("!SEP!", "Separator", AreaType::Separator)});
  list.Load(store, dir.Path(), 0, 2);
  TArea* area = list.FindByName("FIDO");
  EXPECT_EQ(area->Count(), 3);
  EXPECT_EQ(area->Counters().UnreadCount, 2);
  TAreaListRow row = list.ListRow(list.IndexOfObject(area));
  EXPECT_EQ(row.Caption, u" FIDO");
  EXPECT_EQ(row.Unread, u"2(1)");
  EXPECT_EQ(row.ImportedUnread, u"");
  EXPECT_EQ(row.Unsent, u"1");
  TAreaListRow separator = list.ListRow(list.IndexOfObject(area) + 1);
  EXPECT_TRUE(separator.Separator);
  EXPECT_EQ(separator.Caption, std::u16string(60, u'-'));
}

TEST_F(AreaList, ChangedSettingsAreReportedWithTheOldOnes) {
  list.Load(store, dir.Path(), 0, 2);
  TArea& netmail = *list.FindByName("NETMAIL");
  int before = -1;
  list.OnSettingsChanged = [&](TArea& area, const TAreaSettings& old) {
    EXPECT_EQ(&area, &netmail);
    before = old.DefaultEncoding;
  };
  TAreaSettings s = netmail.Settings();
  s.DefaultEncoding = 5;
  list.ChangeSettings(netmail, s);
  EXPECT_EQ(before, 2);
  EXPECT_EQ(netmail.Settings().DefaultEncoding, 5);
}

TEST_F(AreaList, CloseAllClosesEveryReference) {
  list.Load(store, dir.Path(), 0, 2);
  TArea& netmail = *list.FindByName("NETMAIL");
  ASSERT_TRUE(netmail.Open());
  ASSERT_TRUE(netmail.Open());
  list.CloseAll();
  EXPECT_FALSE(netmail.IsOpen());
}

TEST_F(AreaList, AreasSharingAFileNameGetFilesOfTheirOwnWhenLoaded) {
  {
    TArea first("fido.ger", dir.Path() / "FIDO");
    first.AddMessage(AreaMail("only in fido.ger"));
    ASSERT_TRUE(first.Flush(false));
  }
  // Files that no listed area names are never taken over by a new name.
  Touch(dir.Path() / "fido_1.PackedBody");
  StoreAreas(store, {Stored("fido.ger", "FIDO", AreaType::Echomail), Stored("other", "fido", AreaType::Echomail),
                     Stored("third", "FIDO", AreaType::Echomail), Stored("!SEP!", "Separator", AreaType::Separator),
                     Stored("!SEP!", "Separator", AreaType::Separator)});
  TAnswers user(false);
  {
    TLogCapture log;
    list.Load(store, dir.Path(), 0, 2);
    EXPECT_TRUE(log.Has("Area other: the file name fido is taken by another area; the area now uses fido_2"));
    EXPECT_TRUE(log.Has("Area third: the file name FIDO is taken by another area; the area now uses FIDO_1"));
  }
  auto fileOf = [](const TAreaList& areas, const char* name) {
    return areas.FindByName(name)->BasePath().filename().string();
  };
  EXPECT_EQ(fileOf(list, "fido.ger"), "FIDO");
  EXPECT_EQ(fileOf(list, "other"), "fido_2");
  EXPECT_EQ(fileOf(list, "third"), "FIDO_1");
  EXPECT_EQ(list.FindByName("fido.ger")->Count(), 1);
  EXPECT_EQ(list.FindByName("other")->Count(), 0);
  EXPECT_EQ(list.FindByName("third")->Count(), 0);
  EXPECT_EQ(list.Item(6)->BasePath().filename(), "Separator");
  EXPECT_EQ(list.Item(7)->BasePath().filename(), "Separator");

  // The new names are stored and load again without a word.
  list.Save(store);
  TLogCapture log;
  TAreaList reloaded;
  reloaded.Load(store, dir.Path(), 0, 2);
  EXPECT_FALSE(log.Has("is taken by another area"));
  EXPECT_EQ(fileOf(reloaded, "other"), "fido_2");
  EXPECT_EQ(fileOf(reloaded, "third"), "FIDO_1");
}

TEST_F(AreaList, AddedAreasNeverShareAFileName) {
  list.Load(store, dir.Path(), 0, 2);
  TAnswers user(false);
  auto fileOf = [](const TArea* area) { return area->BasePath().filename().string(); };
  EXPECT_EQ(fileOf(list.AddAreaSilently("a", "Shared", AreaType::Echomail, -1)), "Shared");
  EXPECT_EQ(fileOf(list.AddArea("b", "SHARED", AreaType::Echomail, -1)), "SHARED_1");
  EXPECT_EQ(fileOf(list.AddAreaSilently("c", "shared", AreaType::Internal, -1)), "shared_2");
  EXPECT_EQ(fileOf(list.AddAreaSilently("d", "netmail", AreaType::Echomail, -1)), "netmail_1");
  EXPECT_EQ(fileOf(list.AddAreaSilently("e", "REPORT", AreaType::Echomail, -1)), "REPORT");
  EXPECT_EQ(fileOf(&list.ReportArea()), "REPORT_1");
  EXPECT_EQ(fileOf(&list.AddSeparator()), "Separator");
  EXPECT_EQ(fileOf(&list.AddSeparator()), "Separator");
  // A longest name makes room for its number.
  const std::string longest(SafeFileNameMaxBytes, 'x');
  EXPECT_EQ(fileOf(list.AddAreaSilently("long", longest + "yz", AreaType::Echomail, -1)), longest);
  const std::string numbered = fileOf(list.AddAreaSilently("longer", longest, AreaType::Echomail, -1));
  EXPECT_EQ(numbered, std::string(SafeFileNameMaxBytes - 2, 'x') + "_1");
  EXPECT_EQ(AreaFileName(numbered), numbered);
  EXPECT_TRUE(user.Errors.empty());
}

TEST_F(AreaList, TagsWithALeadingDotMakeVisibleFilesAndStoredHiddenOnesStay) {
  {
    TArea old(".old", dir.Path() / ".old");
    old.AddMessage(AreaMail("kept"));
    ASSERT_TRUE(old.Flush(false));
    TArea lost(".lost", dir.Path() / ".lost");
    lost.AddMessage(AreaMail("found again"));
    ASSERT_TRUE(lost.Flush(false));
  }
  StoreAreas(store, {Stored(".old", ".old", AreaType::Echomail)});
  TAnswers user(true);
  list.Load(store, dir.Path(), 0, 2);
  TArea* old = list.FindByName(".old");
  EXPECT_EQ(old->BasePath(), dir.Path() / ".old");
  EXPECT_EQ(old->Count(), 1);
  // An unlisted hidden area file is taken over with the files it has.
  ASSERT_EQ(user.Questions.size(), 1u);
  TArea* lost = list.FindByName(".lost");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->BasePath(), dir.Path() / ".lost");
  EXPECT_EQ(lost->Count(), 1);
  EXPECT_EQ(list.AddAreaSilently(".new", ".new", AreaType::Echomail, -1)->BasePath(), dir.Path() / "_new");

  TWinRegistry saved;
  list.Save(saved);
  TAreaList reloaded;
  reloaded.Load(saved, dir.Path(), 0, 2);
  EXPECT_EQ(reloaded.FindByName(".old")->BasePath(), dir.Path() / ".old");
  EXPECT_EQ(reloaded.FindByName(".new")->BasePath(), dir.Path() / "_new");
}

// The files of the earlier format go at the profile's first load, not at
// every start.
TEST_F(AreaList, FilesOfTheEarlierFormatGoOncePerProfile) {
  StoreAreas(store, {Stored("FIDO", "FIDO", AreaType::Echomail)});
  const auto plant = [this] {
    for (const char* ext : {".Header", ".$DX"}) Touch(dir.Path() / ("FIDO" + std::string(ext)));
  };
  plant();
  list.Load(store, dir.Path(), 0, 2);
  EXPECT_FALSE(fs::exists(dir.Path() / "FIDO.Header"));
  EXPECT_FALSE(fs::exists(dir.Path() / "FIDO.$DX"));
  list.Save(store);

  plant();
  TAreaList again;
  again.Load(store, dir.Path(), 0, 2);
  EXPECT_TRUE(fs::exists(dir.Path() / "FIDO.Header"));
}

TEST_F(AreaList, SortingKeepsTheFixedAreasAndSortsEachStretchBetweenSeparators) {
  StoreAreas(store, {Stored("NETMAIL", "NETMAIL", AreaType::Netmail), Stored("BAD", "BADMAIL", AreaType::Badmail),
                     Stored("DUPES", "DUPES", AreaType::Dupes), Stored("Z", "Z", AreaType::Echomail),
                     Stored("a", "a", AreaType::Echomail), Stored("Y", "Y", AreaType::Echomail),
                     Stored("!SEP!", "Separator", AreaType::Separator), Stored("C", "C", AreaType::Echomail),
                     Stored("B", "B", AreaType::Echomail), Stored("!SEP!", "Separator", AreaType::Separator)});
  list.Load(store, dir.Path(), 0, 2);
  list.AddSeparator();
  SortAreaList(list);
  // Case counts: "Z" comes before "a".
  EXPECT_EQ(Names(list), (std::vector<std::string>{"NETMAIL", "BAD", "DUPES", "Y", "Z", "a", "!SEP!", "B", "C", "!SEP!",
                                                   "!SEP!"}));
  EXPECT_EQ(list.FindByName("b"), list.Item(7)) << "the index follows the new order";
  EXPECT_EQ(list.Item(10)->Type(), AreaType::Separator);
  EXPECT_EQ(list.Item(10)->BasePath().filename(), "Separator");

  // Fewer than five entries stay as they are.
  TAreaList small;
  small.SetDirectory(dir.Path());
  for (const char* name : {"D", "C", "B", "A"}) small.AddAreaSilently(name, name, AreaType::Echomail, -1);
  SortAreaList(small);
  EXPECT_EQ(Names(small), (std::vector<std::string>{"D", "C", "B", "A"}));
}

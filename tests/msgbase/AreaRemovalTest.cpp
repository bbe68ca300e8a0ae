// Deleting an area for good: files and list entry go together, and an area
// in use is never touched. The name rule of new areas.
#include <gtest/gtest.h>

#include <thread>

#include "AreaTestSupport.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaRemoval.h"
#include "msgbase/storage/NewAreaName.h"

namespace fs = std::filesystem;

namespace {

class AreaRemoval : public ::testing::Test {
protected:
  // Each test starts from a list loaded from an empty registry, which also holds NETMAIL, plus the
  // echo FIDO.GER with one message flushed, so its body file exists.
  void SetUp() override {
    areas.Load(TWinRegistry(), dir.Path(), 0, 2);
    echo = areas.AddAreaSilently("FIDO.GER", "", AreaType::Echomail, -1);
    echo->AddMessage(AreaMail("kept until deleted"));
    ASSERT_TRUE(echo->Flush(false));
    ASSERT_TRUE(fs::exists(dir.Path() / "FIDO.GER.PackedBody"));
  }

  TTempDir dir;
  TAreaList areas;
  TArea* echo = nullptr;
};

TEST_F(AreaRemoval, DeletesTheFilesAndTheEntry) {
  EXPECT_EQ(RemoveArea(areas, *echo), TAreaRemoval::Deleted);
  EXPECT_EQ(areas.FindByName("FIDO.GER"), nullptr);
  EXPECT_FALSE(fs::exists(dir.Path() / "FIDO.GER.PackedBody"));
  EXPECT_FALSE(fs::exists(dir.Path() / "FIDO.GER.PackedIndex"));
  EXPECT_NE(areas.FindByName("NETMAIL"), nullptr);
}

TEST_F(AreaRemoval, AnOpenOrLockedAreaIsKeptWithItsFiles) {
  {
    TOpenArea open(*echo);
    ASSERT_TRUE(open);
    // An open area counts as in use, just as a locked one does.
    EXPECT_EQ(RemoveArea(areas, *echo), TAreaRemoval::InUse);
  }
  // Shared and exclusive holders both block the removal.
  for (bool exclusive : {false, true}) {
    TAreaLockGuard lock(*echo, exclusive);
    EXPECT_EQ(RemoveArea(areas, *echo), TAreaRemoval::InUse) << exclusive;
  }
  EXPECT_EQ(areas.FindByName("FIDO.GER"), echo);
  EXPECT_TRUE(fs::exists(dir.Path() / "FIDO.GER.PackedBody"));
  EXPECT_FALSE(echo->Lock().IsLocked());  // the refusal took no lock
  EXPECT_EQ(RemoveArea(areas, *echo), TAreaRemoval::Deleted);
}

TEST_F(AreaRemoval, AnAreaOfNoListIsNotFound) {
  TArea stranger("FIDO.GER", dir.Path() / "FIDO.GER");
  // An area object that is not in this list is refused, and the same-named files it shares with
  // the listed area stay.
  EXPECT_EQ(RemoveArea(areas, stranger), TAreaRemoval::NotFound);
  EXPECT_TRUE(fs::exists(dir.Path() / "FIDO.GER.PackedBody"));
}

TEST(NewAreaName, NamesThatCannotNameAnArea) {
  const struct {
    std::u16string name;
    TAreaNameFault fault;
  } cases[] = {
      {u"FIDO.GER", TAreaNameFault::None},
      {u"Meine Ablage", TAreaNameFault::None},
      {u"Grüße", TAreaNameFault::None},
      {u"", TAreaNameFault::Empty},
      {u"  \t", TAreaNameFault::Empty},
      {u"FIDO\rGER", TAreaNameFault::ControlCharacter},
      {u"A\x7f", TAreaNameFault::ControlCharacter},
      {std::u16string(255, u'A'), TAreaNameFault::None},
      {std::u16string(256, u'A'), TAreaNameFault::TooLong},
      {u"日本", TAreaNameFault::NotStorable},
      {u"!SEP!", TAreaNameFault::SeparatorName},
  };
  // The length limit is 255 UTF-16 units; whitespace alone counts as empty, and 0x7f is a control
  // character like CR.
  for (const auto& c : cases)
    EXPECT_EQ(CheckNewAreaName(c.name), c.fault) << c.name.size();
}

TEST(NewAreaName, AnAreaFromATagGetsAFileNameWithoutPathCharacters) {
  EXPECT_EQ(MakeFileName("a<b>c/d\\e:f?g*h\"i|j"), "a.b.c.d.e.f.g.h.i.j");
  EXPECT_EQ(MakeFileName("../R20.SYSOP"), "...R20.SYSOP");
}

}  // namespace

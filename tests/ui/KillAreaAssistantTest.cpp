// The kill-area assistant: areas deleted with their files, the shown area
// released first, names without an area and areas in use reported and
// passed over, and nothing deleted while an import runs.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>

#include "AssistantTestSupport.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/storage/AreaGuards.h"
#include "ui/areamgr/KillAreaAssistant.h"

namespace fs = std::filesystem;

namespace {

// SetUp writes one message to FIDO.GER and flushes it, so its PackedBody file exists and the tests
// can check that it goes with the area.
class KillAreaAssistant : public TWindowTest<TAssistantSubject> {
protected:
  void SetUp() override {
    TWindowTest::SetUp();
    fido->AddMessage(std::make_unique<TMail>(StoredBytes("to be deleted"), TMailHeader{}));
    ASSERT_TRUE(fido->Flush(false));
    ASSERT_TRUE(fs::exists(dir.Path() / "FIDO.GER.PackedBody"));
  }
  // Two Next steps: from the intro to the name list, then to the deletion and its report.
  void RunToTheEnd(TKillAreaAssistant& w) {
    for (int i = 0; i < 2; ++i) Next(&w);
  }

  // The main window shows FIDO.GER and lets it go when asked.
  std::optional<TOpenArea> shown{std::in_place, *fido};
  std::vector<TArea*> released;
  bool working = false;
  int changes = 0;
  // ReleaseArea records the order of releases and, for FIDO.GER, closes the area the main window
  // holds. WorkRunning reports the working flag, and AreasChanged counts notifications.
  TAreaReleaseHooks hooks{.ReleaseArea =
                              [this](TArea* a) {
                                released.push_back(a);
                                if (a == fido) shown.reset();
                              },
                          .WorkRunning = [this] { return working; },
                          .AreasChanged = [this] { ++changes; }};
};

// Both areas are released in list order before being deleted, and AreasChanged fires once for the
// whole run rather than once per area.
TEST_F(KillAreaAssistant, DeletesTheListedAreasReleasingTheShownOneFirst) {
  TKillAreaAssistant w({"FIDO.GER", "OTHER.ECHO"}, areas, hooks);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Assistent für das Löschen von Areas"));
  Next(&w);
  auto* names = Child<QListWidget>(&w, "Names");
  ASSERT_EQ(names->count(), 2);
  EXPECT_EQ(names->item(1)->text(), QStringLiteral("OTHER.ECHO"));
  Next(&w);

  EXPECT_EQ(PageShown(&w), QStringLiteral("Report"));
  EXPECT_TRUE(OnlyCloseOffered(&w));
  EXPECT_EQ(released, (std::vector<TArea*>{fido, other}));
  EXPECT_EQ(areas.FindByName("FIDO.GER"), nullptr);
  EXPECT_EQ(areas.FindByName("OTHER.ECHO"), nullptr);
  EXPECT_FALSE(fs::exists(dir.Path() / "FIDO.GER.PackedBody"));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(notices.Errors.empty());
  Click(&w, "BtnClose");
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(KillAreaAssistant, AMissingNameAndAnAreaInUseAreReportedAndTheRestDeleted) {
  TOpenArea reader(*fido2);  // a search reads it
  TKillAreaAssistant w({"GONE.ECHO", "FIDO.TEST", "OTHER.ECHO"}, areas, hooks);
  RunToTheEnd(w);
  EXPECT_EQ(PageShown(&w), QStringLiteral("Report"));
  EXPECT_EQ(notices.Errors, (std::vector<std::u16string>{u"Konnte Area GONE.ECHO nicht finden!",
                                                         u"Die Area FIDO.TEST ist in Benutzung und kann nicht gelöscht werden!"}));
  EXPECT_EQ(areas.FindByName("FIDO.TEST"), fido2);
  EXPECT_EQ(areas.FindByName("OTHER.ECHO"), nullptr);
}

// With no ReleaseArea the shown area stays open, so FIDO.GER counts as in use: one error, and both
// the area and its file are kept.
TEST_F(KillAreaAssistant, TheShownAreaIsKeptWhenTheMainWindowKeepsIt) {
  TAreaReleaseHooks keeping = hooks;
  keeping.ReleaseArea = nullptr;
  TKillAreaAssistant w({"FIDO.GER"}, areas, keeping);
  RunToTheEnd(w);
  EXPECT_EQ(areas.FindByName("FIDO.GER"), fido);
  EXPECT_TRUE(fs::exists(dir.Path() / "FIDO.GER.PackedBody"));
  EXPECT_EQ(notices.Errors.size(), 1u);
}

// While an import runs, the assistant stays on the List page and releases nothing; Cancel then
// rejects the dialog.
TEST_F(KillAreaAssistant, NothingIsDeletedWhileAnImportRuns) {
  working = true;
  TKillAreaAssistant w({"OTHER.ECHO"}, areas, hooks);
  RunToTheEnd(w);
  EXPECT_EQ(PageShown(&w), QStringLiteral("List"));
  EXPECT_EQ(areas.FindByName("OTHER.ECHO"), other);
  EXPECT_TRUE(released.empty());
  Click(&w, "BtnCancel");
  EXPECT_EQ(w.result(), QDialog::Rejected);
}

}  // namespace

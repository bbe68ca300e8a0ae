// The kill-link assistant: keeping or deleting the uplink's echo areas,
// the "Failed" page when one is in use, the last uplink, and no change
// while an import runs.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>

#include "AssistantTestSupport.h"
#include "msgbase/storage/AreaGuards.h"
#include "ui/areamgr/KillLinkAssistant.h"
#include "ui/areamgr/NetLinkProperties.h"

namespace {

// The tests delete each assistant themselves; the QPointer returned by Open becomes null if a
// window goes away first.
class KillLinkAssistant : public TWindowTest<TAssistantSubject> {
protected:
  QPointer<TKillLinkAssistant> Open(TNetLink& link) { return new TKillLinkAssistant(link, links, areas, hooks); }
  // Runs from the first page to the end with the choice `radio`.
  void RunWith(TKillLinkAssistant* w, const char* radio) {
    Next(w);
    Child<QRadioButton>(w, radio)->click();
    Next(w);
  }
  QStringList ListedAreas(QWidget* w) {
    QStringList names;
    auto* list = Child<QListWidget>(w, "Areas");
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
  }

  // ReleaseArea records the order of releases, WorkRunning reports the working flag, and
  // AreasChanged counts notifications.
  TAreaReleaseHooks hooks{.ReleaseArea = [this](TArea* a) { released.push_back(a); },
                          .WorkRunning = [this] { return working; },
                          .AreasChanged = [this] { ++changes; }};
  std::vector<TArea*> released;
  bool working = false;
  int changes = 0;
};

// The uplink's properties window is open beforehand and closes itself once the link is removed.
// With Keep, the default, the areas lose their uplink (-1) and are not released. OTHER.ECHO's
// uplink index moves from 1 to 0 because Othernet moved to position 0.
TEST_F(KillLinkAssistant, KeepingTheAreasLeavesThemWithoutUplinkAndRemovesTheUplink) {
  QPointer<TNetLinkProperties> window = TNetLinkProperties::ShowFor(*links.Item(0), links, mailboxes);
  QPointer<TKillLinkAssistant> w = Open(*links.Item(0));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Assistent für das Löschen einer Verbindung"));
  Next(w);
  EXPECT_EQ(ListedAreas(w), (QStringList{"FIDO.GER", "FIDO.TEST"}));
  bool captioned = false;
  for (QLabel* l : w->findChildren<QLabel*>())
    captioned |= l->text() == QStringLiteral(
                                  "Die Verbindung \"Fidonet\" soll gelöscht werden. Das betrifft die folgenden Echoareas:");
  EXPECT_TRUE(captioned);
  EXPECT_TRUE(Child<QRadioButton>(w, "Keep")->isChecked());
  Next(w);

  EXPECT_EQ(PageShown(w), QStringLiteral("Report"));
  EXPECT_TRUE(OnlyCloseOffered(w));
  ASSERT_EQ(links.Count(), 1);
  EXPECT_EQ(links.Name(0), u"Othernet");
  EXPECT_EQ(fido->Settings().Uplink, -1);
  EXPECT_EQ(fido2->Settings().Uplink, -1);
  EXPECT_EQ(other->Settings().Uplink, 0);  // followed the uplink's new position
  EXPECT_NE(areas.FindByName("FIDO.GER"), nullptr);
  EXPECT_TRUE(released.empty());
  FreeClosedWindows();
  EXPECT_TRUE(window.isNull());  // the uplink's properties window closed
  Click(w, "BtnClose");
  EXPECT_EQ(w->result(), QDialog::Accepted);
  delete w;
}

// With Delete, FIDO.GER and FIDO.TEST are each released before being deleted, OTHER.ECHO stays,
// and AreasChanged fires once.
TEST_F(KillLinkAssistant, DeletingTheAreasReleasesEachFirstAndDeletesItsFiles) {
  QPointer<TKillLinkAssistant> w = Open(*links.Item(0));
  RunWith(w, "Delete");
  EXPECT_EQ(PageShown(w), QStringLiteral("Report"));
  EXPECT_EQ(released, (std::vector<TArea*>{fido, fido2}));
  EXPECT_EQ(areas.FindByName("FIDO.GER"), nullptr);
  EXPECT_EQ(areas.FindByName("FIDO.TEST"), nullptr);
  EXPECT_EQ(areas.FindByName("OTHER.ECHO"), other);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(links.Count(), 1);
  EXPECT_TRUE(notices.Errors.empty());
  delete w;
}

// FIDO.TEST is open only while the assistant runs. FIDO.GER before it is already deleted, but the
// uplink stays and FIDO.TEST keeps uplink 0, and the run ends on the Failed page.
TEST_F(KillLinkAssistant, AnAreaInUseIsReportedAndKeepsTheUplink) {
  QPointer<TKillLinkAssistant> w = Open(*links.Item(0));
  {
    TOpenArea open(*fido2);  // another window reads it
    ASSERT_TRUE(open);
    RunWith(w, "Delete");
  }
  EXPECT_EQ(PageShown(w), QStringLiteral("Failed"));
  EXPECT_TRUE(OnlyCloseOffered(w));
  EXPECT_EQ(notices.Errors,
            (std::vector<std::u16string>{
                u"Die Area FIDO.TEST ist gerade in Benutzung und kann deshalb nicht gelöscht werden!"}));
  EXPECT_EQ(areas.FindByName("FIDO.GER"), nullptr);
  EXPECT_EQ(areas.FindByName("FIDO.TEST"), fido2);
  ASSERT_EQ(links.Count(), 2);
  EXPECT_EQ(links.Name(0), u"Fidonet");
  EXPECT_EQ(fido2->Settings().Uplink, 0);
  delete w;
}

// While an import runs, the assistant stays on List with a notice and changes nothing. Once
// working is false, one more Next carries the deletion out.
TEST_F(KillLinkAssistant, NothingChangesWhileAnImportRuns) {
  QPointer<TKillLinkAssistant> w = Open(*links.Item(0));
  working = true;
  RunWith(w, "Delete");
  EXPECT_EQ(PageShown(w), QStringLiteral("List"));
  bool told = false;
  for (QLabel* l : w->findChildren<QLabel*>()) told |= l->text().startsWith(QStringLiteral("Während ein Import läuft"));
  EXPECT_TRUE(told);
  EXPECT_EQ(links.Count(), 2);
  EXPECT_NE(areas.FindByName("FIDO.GER"), nullptr);

  working = false;  // once the import ended it goes on
  Next(w);
  EXPECT_EQ(PageShown(w), QStringLiteral("Report"));
  EXPECT_EQ(links.Count(), 1);
  delete w;
}

// With a single link left, removing it empties the list and emits LinkListEmptied exactly once.
TEST_F(KillLinkAssistant, RemovingTheLastUplinkAsksForTheAddLinkAssistant) {
  links.Delete(1);
  ASSERT_EQ(links.Count(), 1);
  QPointer<TKillLinkAssistant> w = Open(*links.Item(0));
  QSignalSpy emptied(w.data(), &TKillLinkAssistant::LinkListEmptied);
  RunWith(w, "Keep");
  EXPECT_EQ(links.Count(), 0);
  EXPECT_EQ(emptied.count(), 1);
  delete w;
}

// Cancelling after the list page rejects the dialog and leaves both links and the areas' uplinks
// as they were.
TEST_F(KillLinkAssistant, CancelChangesNothing) {
  QPointer<TKillLinkAssistant> w = Open(*links.Item(0));
  Next(w);
  Click(w, "BtnCancel");
  EXPECT_EQ(w->result(), QDialog::Rejected);
  EXPECT_EQ(links.Count(), 2);
  EXPECT_EQ(fido->Settings().Uplink, 0);
  delete w;
}

}  // namespace

// The add-area assistant: echo and internal areas, names that cannot name
// an area, a name that exists, and a new run on the first page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

#include "AssistantTestSupport.h"
#include "ui/areamgr/AddAreaAssistant.h"
#include "ui/areamgr/EntryReason.h"

namespace fs = std::filesystem;

namespace {

// TWindowTest supplies areas, links, dir, notices and the page helpers.
class AddAreaAssistant : public TWindowTest<TAssistantSubject> {
protected:
  // Reads the first TEntryReason child, the label that says why the typed name is refused. Empty
  // means accepted.
  QString NameReasonShown(QWidget* w) { return w->findChild<TEntryReason*>()->text(); }
};

// The uplink box opens on the first uplink. Choosing entry 1 stores uplink 1, AreaAdded fires once
// with the new area, and Close accepts the dialog.
TEST_F(AddAreaAssistant, MakesAnEchoAreaFedByTheChosenUplink) {
  TAddAreaAssistant w(areas, links);
  std::vector<TArea*> added;
  QObject::connect(&w, &TAddAreaAssistant::AreaAdded, [&](TArea* a) { added.push_back(a); });
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Assistent für das Erzeugen neuer Areas"));
  Next(&w);
  EXPECT_EQ(PageShown(&w), QStringLiteral("NameAndType"));
  EXPECT_TRUE(Child<QRadioButton>(&w, "Echo")->isChecked());
  Type(&w, "AreaName", QStringLiteral("R50.SYSOP"));
  Next(&w);
  EXPECT_EQ(PageShown(&w), QStringLiteral("UplinkChoice"));
  EXPECT_EQ(Child<QComboBox>(&w, "Uplink")->currentText(), QStringLiteral("Fidonet"));
  ChooseEntry(&w, "Uplink", 1);
  Next(&w);
  EXPECT_EQ(PageShown(&w), QStringLiteral("Ready"));
  Next(&w);

  EXPECT_EQ(PageShown(&w), QStringLiteral("Done"));
  EXPECT_TRUE(OnlyCloseOffered(&w));
  TArea* area = areas.FindByName("R50.SYSOP");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->Type(), AreaType::Echomail);
  EXPECT_EQ(area->Settings().Uplink, 1);
  EXPECT_EQ(added, (std::vector<TArea*>{area}));
  Click(&w, "BtnClose");
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

// An internal area goes from name straight to Ready and back again. The slash and colon in its
// name become dots in a base path directly under dir.
TEST_F(AddAreaAssistant, AnInternalAreaSkipsTheUplinkPageBothWaysAndGetsASafeFileName) {
  TAddAreaAssistant w(areas, links);
  Next(&w);
  Type(&w, "AreaName", QStringLiteral("Ablage/Alt:2"));
  Child<QRadioButton>(&w, "Internal")->click();
  Next(&w);
  EXPECT_EQ(PageShown(&w), QStringLiteral("Ready"));
  Click(&w, "BtnBack");
  EXPECT_EQ(PageShown(&w), QStringLiteral("NameAndType"));
  Next(&w);
  Next(&w);
  TArea* area = areas.FindByName("Ablage/Alt:2");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->Type(), AreaType::Internal);
  EXPECT_EQ(area->BasePath(), dir.Path() / "Ablage.Alt.2");
}

// An empty name disables Next with its own reason. Blanks only, a tab, 300 characters, "!SEP!" and
// non-Latin script each keep Next disabled with some reason, while "Grüße" is accepted.
TEST_F(AddAreaAssistant, ANameThatCannotNameAnAreaKeepsNextDisabledWithTheReason) {
  TAddAreaAssistant w(areas, links);
  Next(&w);
  EXPECT_FALSE(NextEnabled(&w));
  EXPECT_EQ(NameReasonShown(&w), QStringLiteral("Bitte einen Namen eingeben"));
  const QString wrong[] = {QStringLiteral("   "), QStringLiteral("A\tB"), QString(300, u'A'), QStringLiteral("!SEP!"),
                           QStringLiteral("日本")};
  for (const QString& name : wrong) {
    Type(&w, "AreaName", name);
    EXPECT_FALSE(NextEnabled(&w)) << name.toStdString();
    EXPECT_FALSE(NameReasonShown(&w).isEmpty()) << name.toStdString();
  }
  Type(&w, "AreaName", QStringLiteral("Grüße"));
  EXPECT_TRUE(NextEnabled(&w));
  EXPECT_TRUE(NameReasonShown(&w).isEmpty());
}

// Three Next clicks reach Done, yet the count is unchanged, no AreaAdded fires, and exactly one
// error names the existing area.
TEST_F(AddAreaAssistant, ANameThatExistsIsRefusedAndTheLastPageFollows) {
  TAddAreaAssistant w(areas, links);
  QSignalSpy added(&w, &TAddAreaAssistant::AreaAdded);
  const int before = areas.Count();
  Next(&w);
  Type(&w, "AreaName", QStringLiteral("fido.ger"));
  for (int i = 0; i < 3; ++i) Next(&w);
  EXPECT_EQ(PageShown(&w), QStringLiteral("Done"));
  EXPECT_EQ(areas.Count(), before);
  EXPECT_EQ(added.count(), 0);
  EXPECT_EQ(notices.Errors, (std::vector<std::u16string>{u"Die Area \"fido.ger\" existiert bereits!"}));
}

TEST_F(AddAreaAssistant, RestartShowsTheFirstPageWithTheFirstUplink) {
  TAddAreaAssistant w(areas, links);
  Next(&w);
  Type(&w, "AreaName", QStringLiteral("NEW.ECHO"));
  Child<QRadioButton>(&w, "Internal")->click();
  // Deleting the first uplink before Restart shows that the box is rebuilt. It keeps only
  // "Othernet", while the name is cleared and Echo is checked again.
  links.Delete(0);
  w.Restart();
  EXPECT_EQ(PageShown(&w), QStringLiteral("Intro"));
  EXPECT_TRUE(Child<QLineEdit>(&w, "AreaName")->text().isEmpty());
  EXPECT_TRUE(Child<QRadioButton>(&w, "Echo")->isChecked());
  EXPECT_EQ(Child<QComboBox>(&w, "Uplink")->count(), 1);
  EXPECT_EQ(Child<QComboBox>(&w, "Uplink")->currentText(), QStringLiteral("Othernet"));
}

TEST_F(AddAreaAssistant, NoAreaIsMadeWhileAnImportRuns) {
  TAddAreaAssistant w(areas, links);
  bool working = true;
  // While the callback returns true, the last Next stays on Ready and creates nothing. Once it
  // returns false, the same step creates the area.
  w.SetWorkRunning([&] { return working; });
  Next(&w);
  Type(&w, "AreaName", QStringLiteral("NEW.ECHO"));
  for (int i = 0; i < 3; ++i) Next(&w);
  EXPECT_EQ(PageShown(&w), QStringLiteral("Ready"));
  EXPECT_EQ(areas.FindByName("NEW.ECHO"), nullptr);
  working = false;
  Next(&w);
  EXPECT_NE(areas.FindByName("NEW.ECHO"), nullptr);
}

}  // namespace

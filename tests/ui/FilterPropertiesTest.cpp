/*
 * Tests the properties window of a single filter, opened through the fixture's Open() on the
 * filter held by TWindowTest<TFilterSubject>. The first test reads what the window shows from the
 * stored filter across its five pages. The second edits every page, presses Apply and checks each
 * stored field, including status bits the window has no box for. Each test deletes the window
 * itself, and the first then expects the filter's PropertiesWindow pointer to be null.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "PropertiesWindowSubjects.h"

namespace {

class FilterPropertiesWindow : public TWindowTest<TFilterSubject> {
protected:
  // Returns the selected row of the named combo box; for the flag boxes that row is the change
  // choice listed below.
  int Choice(QWidget* window, const QString& name) { return Child<QComboBox>(window, name)->currentIndex(); }
};

// Flag change choices: 0 unchanged, 1 cleared, 2 set.
TEST_F(FilterPropertiesWindow, ShowsTheFilterOnFivePages) {
  TFilterProperties* window = Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Werbung"));
  EXPECT_EQ(TabTexts(window), (QStringList{"Allgemeines", "Kriterien", "Aktionen", "Original", "Kopie"}));
  EXPECT_EQ(Child<QLineEdit>(window, "Desc")->text(), QStringLiteral("Werbung"));
  EXPECT_EQ(Child<QLineEdit>(window, "Orig")->text(), QStringLiteral("Spammer"));
  EXPECT_TRUE(Child<QCheckBox>(window, "WholeOrig")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(window, "WholeOrig")->isEnabled());
  EXPECT_TRUE(Child<QLineEdit>(window, "Orig")->isEnabled());
  EXPECT_FALSE(Child<QLineEdit>(window, "Subj")->isEnabled());
  EXPECT_EQ(Child<QComboBox>(window, "Type")->currentText(), QStringLiteral("Netmail"));
  auto* copyArea = Child<QComboBox>(window, "CopyArea");
  EXPECT_EQ(copyArea->currentText(), QStringLiteral("ARCHIV"));
  EXPECT_EQ(copyArea->count(), 3);
  EXPECT_EQ(Child<QLineEdit>(window, "SaveFile")->text(), QStringLiteral("/tmp/saved.txt"));
  EXPECT_FALSE(Child<QLineEdit>(window, "SaveFile")->isEnabled());
  // To user, unread, hold, marked, imported, unsent.
  const int origShown[] = {0, 1, 0, 2, 0, 0};
  // Read with origShown: the stored filter clears unread and sets marked on the original, and
  // clears unsent on the copy.
  const int copyShown[] = {0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 6; ++i) {
    // Slot i is checked against the widgets named OrigFlag(i+1) and CopyFlag(i+1); streaming i
    // names the slot that failed.
    EXPECT_EQ(Choice(window, QStringLiteral("OrigFlag%1").arg(i + 1)), origShown[i]) << i;
    EXPECT_EQ(Choice(window, QStringLiteral("CopyFlag%1").arg(i + 1)), copyShown[i]) << i;
  }
  EXPECT_EQ(Child<QComboBox>(window, "OrigFlag1")->itemText(2), QStringLiteral("gesetzt"));
  delete window;
  // Deleting the window must reset the filter's pointer back to it.
  EXPECT_EQ(Filter().PropertiesWindow, nullptr);
}

TEST_F(FilterPropertiesWindow, ApplyStoresEveryPageAndKeepsFlagsItDoesNotOffer) {
  TFilterProperties* window = Open();
  // Apply stays disabled until something is edited and is disabled again after storing.
  EXPECT_FALSE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  Type(window, "Desc", QStringLiteral("Keine Werbung"));
  EXPECT_TRUE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  Child<QCheckBox>(window, "ApplySubj")->setChecked(true);
  EXPECT_TRUE(Child<QLineEdit>(window, "Subj")->isEnabled());
  Type(window, "Subj", QStringLiteral("Gewinn"));
  Child<QCheckBox>(window, "WholeOrig")->setChecked(false);
  Child<QComboBox>(window, "Type")->setCurrentIndex(0);
  Child<QCheckBox>(window, "DoAdd")->setChecked(true);
  Child<QComboBox>(window, "List")->setEditText(QStringLiteral("Spammer"));
  Child<QCheckBox>(window, "DoKill")->setChecked(true);
  // Unread goes from cleared to unchanged, unsent on the original from unchanged to cleared, and
  // hold on the copy to set.
  Child<QComboBox>(window, "OrigFlag2")->setCurrentIndex(0);
  Child<QComboBox>(window, "OrigFlag6")->setCurrentIndex(1);
  Child<QComboBox>(window, "CopyFlag3")->setCurrentIndex(2);
  // Edits reach the filter only through Apply.
  EXPECT_EQ(Filter().Subj, u"");
  Click(window, "BtnApply");

  EXPECT_EQ(list.Name(0), u"Keine Werbung");
  EXPECT_EQ(Filter().Name, u"Keine Werbung");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Keine Werbung"));
  EXPECT_TRUE(Filter().ApplySubj);
  EXPECT_EQ(Filter().Subj, u"Gewinn");
  EXPECT_FALSE(Filter().WholeOrig);
  // Row 0 of the type box is expected to be Echomail.
  EXPECT_EQ(Filter().Type, AreaType::Echomail);
  EXPECT_TRUE(Filter().DoAdd);
  EXPECT_EQ(Filter().List, u"Spammer");
  EXPECT_TRUE(Filter().DoKill);
  EXPECT_EQ(Filter().OrigSet, MailStatus::Marked);
  // Deleted is not offered and stays in the mask.
  EXPECT_EQ(Filter().OrigReset, MailStatus::Unsent | MailStatus::Deleted);
  EXPECT_EQ(Filter().CopySet, MailStatus::Hold);
  EXPECT_EQ(Filter().CopyReset, MailStatus::Unsent);
  EXPECT_FALSE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  delete window;
}

}  // namespace

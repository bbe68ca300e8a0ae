/*
 * Checks the page that edits a list of text groups by working its named child widgets and then
 * reading the TVPTexts it was given. The fixture builds one page over a shared TVPTexts and a
 * callback that returns the user name, and shows the page before each test. Most groups are added
 * straight into the list rather than through the page, so the page has to follow changes in the
 * list. The tests cover that edits are written at once, how the selection follows moves, deletes
 * and reloads, the language switch, and macro insertion.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "LanguageTestHelpers.h"
#include "QtApp.h"
#include "core/WinRegistry.h"
#include "msgbase/text/DefaultTextGroup.h"
#include "msgbase/text/TextGroupList.h"
#include "ui/msgbase/TextGroupPage.h"

namespace {

using TLines = std::vector<std::u16string>;

class TextGroupPage : public testing::Test {
protected:
  void SetUp() override {
    TestApp();
    // The callback reads userName each time it runs, so the default group created by "add" takes
    // the name held by the fixture.
    page = std::make_unique<TTextGroupPage>(texts, [this] { return userName; });
    // The page must be shown, because isVisible on the detail panel is true only when every
    // ancestor is visible.
    page->show();
  }

  template <class T>
  T* Child(const char* name) const {
    T* child = page->findChild<T*>(name);
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros work only in functions that
    // return void; the failure names the missing child.
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  QListWidget* Groups() const { return Child<QListWidget>("groups"); }
  QWidget* Panel() const { return Child<QWidget>("panel"); }
  QLineEdit* Name() const { return Child<QLineEdit>("name"); }
  QComboBox* Part() const { return Child<QComboBox>("part"); }
  QPlainTextEdit* Lines() const { return Child<QPlainTextEdit>("lines"); }
  void Click(const char* button) const { Child<QPushButton>(button)->click(); }

  std::vector<QString> ListedNames() const {
    std::vector<QString> names;
    for (int i = 0; i < Groups()->count(); ++i) names.push_back(Groups()->item(i)->text());
    return names;
  }

  void AddNamed(const std::u16string& name) {
    auto group = std::make_unique<TTextGroup>();
    group->Name = name;
    // Each group gets a distinctive origin line, so choosing part 8 (Origins) shows "A origin" for
    // group A.
    group->Origins = {name + u" origin"};
    texts.AddTextGroup(std::move(group));
  }

  std::u16string userName = u"Punkt Meier";
  TVPTexts texts;
  std::unique_ptr<TTextGroupPage> page;
};

}  // namespace

TEST_F(TextGroupPage, OpensEmptyWithTheDetailPanelHidden) {
  EXPECT_EQ(Groups()->count(), 0);
  EXPECT_FALSE(Panel()->isVisible());
  EXPECT_FALSE(Child<QPushButton>("delete")->isEnabled());
  // The part box has nine entries: index 0 is the header for new messages and index 8 is Origins.
  ASSERT_EQ(Part()->count(), 9);
  EXPECT_EQ(Part()->itemText(0), QString::fromUtf8("Kopf für neue Nachrichten"));
  EXPECT_EQ(Part()->itemText(8), "Origins");
  auto* macros = Child<QTreeWidget>("macros");
  EXPECT_EQ(macros->topLevelItemCount(), 23);
  EXPECT_EQ(macros->headerItem()->text(0), "Variable");
  EXPECT_EQ(macros->headerItem()->text(1), "Beschreibung");
}

TEST_F(TextGroupPage, AddCreatesTheDefaultGroupAndShowsIt) {
  Click("add");
  ASSERT_EQ(texts.Count(), 1);
  const TTextGroup expected = NewDefaultTextGroup(u"Punkt Meier");
  EXPECT_EQ(texts.Item(0)->ForwardFooter, expected.ForwardFooter);
  EXPECT_EQ(ListedNames(), std::vector<QString>{"Neue Gruppe"});
  EXPECT_EQ(Groups()->currentRow(), 0);
  EXPECT_TRUE(Panel()->isVisible());
  EXPECT_EQ(Name()->text(), "Neue Gruppe");
  EXPECT_EQ(Part()->currentIndex(), 0);
  EXPECT_EQ(Lines()->toPlainText(), "Hallo %newdestfirst,\n");
}

TEST_F(TextGroupPage, EditsGoIntoTheSelectedGroupAtOnce) {
  AddNamed(u"A");
  AddNamed(u"B");
  Groups()->setCurrentRow(0);

  // Selecting everything first makes the typed keys replace "A", and each key sends textEdited
  // just as the user's typing would.
  Name()->selectAll();
  QTest::keyClicks(Name(), "Neu 1");
  EXPECT_EQ(texts.Name(0), u"Neu 1");
  EXPECT_EQ(texts.Item(0)->Name, u"Neu 1");
  EXPECT_EQ(ListedNames(), (std::vector<QString>{"Neu 1", "B"}));
  EXPECT_EQ(Groups()->currentRow(), 0);

  Part()->setCurrentIndex(8);
  EXPECT_EQ(Lines()->toPlainText(), "A origin");
  Part()->setCurrentIndex(2);
  EXPECT_EQ(Lines()->toPlainText(), "");
  // Part 2 edits ReplyHeader: the text is split at each newline, so an empty middle line stays an
  // empty entry, and clearing the text leaves no lines at all.
  Lines()->setPlainText("Hallo %of,\n\nzweite");
  EXPECT_EQ(texts.Item(0)->ReplyHeader, (TLines{u"Hallo %of,", u"", u"zweite"}));
  Lines()->clear();
  EXPECT_TRUE(texts.Item(0)->ReplyHeader.empty());
  EXPECT_EQ(texts.Item(1)->ReplyHeader, TLines{});

  Groups()->setCurrentRow(1);
  EXPECT_EQ(Name()->text(), "B");
  EXPECT_EQ(Part()->currentIndex(), 2) << "the chosen part stays when the selection changes";
  EXPECT_EQ(texts.Item(0)->Name, u"Neu 1") << "filling the panel is no edit";
}

TEST_F(TextGroupPage, ClickingAMacroInsertsItAtTheCaret) {
  AddNamed(u"A");
  Part()->setCurrentIndex(0);
  Lines()->setPlainText("Hallo !");
  QTextCursor cursor = Lines()->textCursor();
  // Position 6 lies between "Hallo " and "!", so the macro lands before the "!".
  cursor.setPosition(6);
  Lines()->setTextCursor(cursor);
  auto* macros = Child<QTreeWidget>("macros");
  QTreeWidgetItem* row = macros->topLevelItem(13);
  ASSERT_EQ(row->text(0), "%newdestfirst");
  // Scrolling first makes row 13 visible, so a click at the centre of its rectangle on the
  // viewport reaches that row.
  macros->scrollToItem(row);
  const QRect rect = macros->visualItemRect(row);
  ASSERT_TRUE(macros->viewport()->rect().contains(rect.center()));
  QTest::mouseClick(macros->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(texts.Item(0)->NewHeader, TLines{u"Hallo %newdestfirst!"});
}

// The page walks its texts itself, in whichever window it sits; the group
// names and what a macro inserts stay as they are.
TEST_F(TextGroupPage, FollowsTheLanguageAndInsertsTheMacroItself) {
  TBuiltInLanguageAtEnd builtIn;
  AddNamed(u"A");
  QWidget window;
  page->setParent(&window);
  const QStringList german = ShownTexts(page.get());
  SwitchLanguage(MarkedLanguage(page.get()));
  EXPECT_EQ(UnmarkedTexts(page.get()), QStringList());
  EXPECT_EQ(Part()->itemText(0), LanguageMark + QString::fromUtf8("Kopf für neue Nachrichten"));
  EXPECT_EQ(ListedNames(), std::vector<QString>{"A"});

  Part()->setCurrentIndex(0);
  Lines()->setPlainText("Hallo ");
  Lines()->moveCursor(QTextCursor::End);
  auto* macros = Child<QTreeWidget>("macros");
  // The click signal is sent directly, so the insertion does not depend on where the row is drawn
  // in the switched language.
  emit macros->itemClicked(macros->topLevelItem(13), 0);
  EXPECT_EQ(texts.Item(0)->NewHeader, TLines{u"Hallo %newdestfirst"});

  SwitchLanguage(nullptr);
  EXPECT_EQ(ShownTexts(page.get()), german);
  page->setParent(nullptr);
}

TEST_F(TextGroupPage, DeleteAndMovesKeepTheSelectionOnTheGroup) {
  AddNamed(u"A");
  AddNamed(u"B");
  AddNamed(u"C");
  std::vector<int> areas{0, 1, 2};
  // areas stands for other data that holds group indices; each rearrangement sends a remap through
  // which every stored index is rewritten.
  texts.AddIndexObserver([&](const TTextGroupRemap& remap) {
    for (int& a : areas) a = remap(a);
  });

  Groups()->setCurrentRow(2);
  Click("up");
  EXPECT_EQ(ListedNames(), (std::vector<QString>{"A", "C", "B"}));
  EXPECT_EQ(Groups()->currentRow(), 1);
  EXPECT_EQ(Name()->text(), "C");
  // Moving C up swaps positions 1 and 2, so stored index 1 becomes 2 and 2 becomes 1.
  EXPECT_EQ(areas, (std::vector<int>{0, 2, 1}));

  Groups()->setCurrentRow(0);
  Click("down");
  EXPECT_EQ(ListedNames(), (std::vector<QString>{"C", "A", "B"}));
  EXPECT_EQ(Groups()->currentRow(), 1);

  // Deleting A, which sits at row 1 of C, A, B, maps its index to -1 and moves B from 2 to 1.
  // Together with the earlier swap this turns {1, 2, 0} into {-1, 1, 0}.
  Click("delete");
  EXPECT_EQ(ListedNames(), (std::vector<QString>{"C", "B"}));
  EXPECT_EQ(areas, (std::vector<int>{-1, 1, 0}));
  // The selection stays at row 1, which now holds B.
  EXPECT_EQ(Groups()->currentRow(), 1);
  EXPECT_EQ(Name()->text(), "B");

  Click("delete");
  Click("delete");
  EXPECT_EQ(texts.Count(), 0);
  EXPECT_FALSE(Panel()->isVisible());
}

TEST_F(TextGroupPage, FollowsChangesMadeElsewhere) {
  AddNamed(u"A");
  EXPECT_EQ(Groups()->currentRow(), 0);
  TWinRegistry store;
  TVPTexts other;
  for (const char16_t* name : {u"X", u"Y"}) {
    auto group = std::make_unique<TTextGroup>();
    group->Name = name;
    other.AddTextGroup(std::move(group));
  }
  // Loading from a store replaces the whole list, and the page selects the first row, X, again.
  other.Save(store);
  texts.Load(store);
  EXPECT_EQ(ListedNames(), (std::vector<QString>{"X", "Y"}));
  EXPECT_EQ(Groups()->currentRow(), 0);
  EXPECT_EQ(Name()->text(), "X");
}

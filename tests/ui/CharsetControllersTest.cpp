/*
 * Covers how the combo and submenu controllers fill widgets with the registry's charsets in
 * registry order, keeping each entry's code in item or action data. When the registry's captions
 * are refreshed, attached widgets get the new text but keep their selected or checked code.
 * Detached, removed or destroyed widgets are left alone. The fixture's ChangeLanguage refreshes
 * with "<key>" captions, so a test can tell refreshed text from the built-in captions such as
 * "IBMPC". The last test drives the same refresh through a window's LanguageChange event and a
 * loaded language.
 */
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "LanguageTestHelpers.h"
#include "QtApp.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/CharsetRegistry.h"
#include "ui/msgbase/CharsetComboController.h"
#include "ui/msgbase/CharsetCaptions.h"
#include "ui/msgbase/CharsetSubMenuController.h"

namespace {

class CharsetControllers : public testing::Test {
protected:
  void SetUp() override { TestApp(); }

  // Captions as a language change gives them: "<key>".
  void ChangeLanguage() {
    // Turns the key "Encoding_CP850" into "<Encoding_CP850>", for example.
    registry.RefreshCaptions(
        [](std::string_view key) { return u"<" + std::u16string(key.begin(), key.end()) + u">"; });
  }

  TCharsetRegistry registry;
};

// Reads the code held in each entry's item data, in entry order.
std::vector<int> ComboCodes(const QComboBox& box) {
  std::vector<int> codes;
  for (int i = 0; i < box.count(); ++i)
    codes.push_back(box.itemData(i).toInt());
  return codes;
}

// Text and code of every menu entry; a separator is ("-", -1).
std::vector<std::pair<QString, int>> MenuEntries(const QMenu& menu) {
  std::vector<std::pair<QString, int>> entries;
  for (QAction* action : menu.actions())
    entries.emplace_back(action->isSeparator() ? QString("-") : action->text(),
                         action->isSeparator() ? -1 : action->data().toInt());
  return entries;
}

std::vector<int> CheckedCodes(const QMenu& menu) {
  std::vector<int> codes;
  for (QAction* action : menu.actions())
    if (action->isChecked())
      codes.push_back(action->data().toInt());
  return codes;
}

// Separators are skipped because an empty QVariant reads as 0, the same code as the first-caption
// entry. Returns null when no entry has the code.
QAction* EntryWithCode(const QMenu& menu, int code) {
  for (QAction* action : menu.actions())
    if (!action->isSeparator() && action->data().toInt() == code)
      return action;
  return nullptr;
}

// The order the registry lists its twelve codes in, which is not numeric order.
const std::vector<int> RegistryOrder = {2, 7, 9, 4, 6, 10, 11, 12, 13, 3, 8, 5};

}  // namespace

TEST_F(CharsetControllers, ComboIsFilledInRegistryOrderAndSelectsByCode) {
  TTNTCharsetComboController controller(registry);
  QComboBox box;
  controller.Attach(&box);
  EXPECT_EQ(ComboCodes(box), RegistryOrder);
  EXPECT_EQ(box.itemText(0), "IBMPC");
  // Right after Attach, SelectedCode is 0 even though the first entry carries 2; this is the same
  // answer as with no entry selected below.
  EXPECT_EQ(TTNTCharsetComboController::SelectedCode(&box), 0);

  TTNTCharsetComboController::Select(&box, meUTF8);
  EXPECT_EQ(box.currentText(), "UTF-8");
  EXPECT_EQ(TTNTCharsetComboController::SelectedCode(&box), meUTF8);

  TTNTCharsetComboController::Select(&box, meOther);  // no entry has it
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_EQ(TTNTCharsetComboController::SelectedCode(&box), 0);
}

TEST_F(CharsetControllers, ComboKeepsItsCodeWithTheNewCaptionAfterALanguageChange) {
  TTNTCharsetComboController controller(registry);
  QComboBox box, detached;
  controller.Attach(&box);
  // The second box is attached and then detached before the change, so it should keep the built-in
  // captions.
  controller.Attach(&detached);
  TTNTCharsetComboController::Select(&box, meCP850);
  int indexChanges = 0;
  // Counts index changes, showing that the refresh rewrites captions in place instead of refilling
  // the box.
  QObject::connect(&box, &QComboBox::currentIndexChanged, [&] { ++indexChanges; });
  controller.Detach(&detached);

  ChangeLanguage();

  EXPECT_EQ(TTNTCharsetComboController::SelectedCode(&box), meCP850);
  EXPECT_EQ(box.currentText(), "<Encoding_CP850>");
  EXPECT_EQ(box.count(), 12);
  EXPECT_EQ(indexChanges, 0);
  EXPECT_EQ(detached.itemText(0), "IBMPC");
}

TEST_F(CharsetControllers, DestroyedComboIsForgotten) {
  TTNTCharsetComboController controller(registry);
  auto box = std::make_unique<QComboBox>();
  controller.Attach(box.get());
  // The box is destroyed without Detach, so the controller has to notice that itself.
  box.reset();
  ChangeLanguage();  // must not touch the destroyed box
}

TEST_F(CharsetControllers, SubmenuWithFirstCaptionStartsWithCodeZeroAndASeparator) {
  TTBXCharsetSubMenuController controller(registry);
  QMenu menu;
  TTBXCharsetSubmenu* submenu = controller.CreateSubmenu(&menu, "<Automatisch>");
  std::vector<std::pair<QString, int>> entries = MenuEntries(menu);
  // 14 entries: the first caption with code 0, a separator, and the twelve charsets.
  ASSERT_EQ(entries.size(), 14u);
  EXPECT_EQ(entries[0], std::make_pair(QString("<Automatisch>"), 0));
  EXPECT_EQ(entries[1].second, -1);
  for (size_t i = 0; i < RegistryOrder.size(); ++i)
    EXPECT_EQ(entries[i + 2].second, RegistryOrder[i]);
  EXPECT_EQ(CheckedCodes(menu), std::vector<int>{0});

  // An empty first caption removes both the first entry and its separator, leaving nothing
  // checked.
  submenu->SetFirstCaption("");
  entries = MenuEntries(menu);
  ASSERT_EQ(entries.size(), 12u);
  EXPECT_EQ(entries[0], std::make_pair(QString("IBMPC"), int(meIBMPC)));
  EXPECT_TRUE(CheckedCodes(menu).empty());
}

TEST_F(CharsetControllers, SubmenuChecksOneEntryAndReportsClicks) {
  TTBXCharsetSubMenuController controller(registry);
  QMenu menu;
  TTBXCharsetSubmenu* submenu = controller.CreateSubmenu(&menu, "Auto");
  std::vector<int> clicked;
  submenu->SetOnClick([&](int code) { clicked.push_back(code); });

  // Setting the code checks its entry without calling the click hook.
  submenu->SetCode(meCP1251);
  EXPECT_EQ(CheckedCodes(menu), std::vector<int>{meCP1251});
  EXPECT_TRUE(clicked.empty());

  EntryWithCode(menu, meKamenicky)->trigger();
  EXPECT_EQ(CheckedCodes(menu), std::vector<int>{meKamenicky});
  EXPECT_EQ(submenu->Code(), meKamenicky);
  EXPECT_EQ(clicked, std::vector<int>{meKamenicky});

  // A code that no entry carries leaves every entry unchecked.
  submenu->SetCode(meOther);  // no entry has it
  EXPECT_TRUE(CheckedCodes(menu).empty());
}

TEST_F(CharsetControllers, SubmenuKeepsItsCheckedCodeAfterALanguageChange) {
  TTBXCharsetSubMenuController controller(registry);
  QMenu menu, removed;
  TTBXCharsetSubmenu* submenu = controller.CreateSubmenu(&menu, "Auto");
  controller.CreateSubmenu(&removed);
  submenu->SetCode(meLatin2);
  controller.RemoveSubmenu(&removed);

  ChangeLanguage();

  EXPECT_EQ(CheckedCodes(menu), std::vector<int>{meLatin2});
  EXPECT_EQ(EntryWithCode(menu, meLatin2)->text(), "<Encoding_Latin2>");
  // The first caption was given directly, so the registry refresh leaves "Auto" as it is.
  EXPECT_EQ(MenuEntries(menu)[0].first, "Auto");
  // The removed submenu no longer follows the registry and keeps "IBMPC".
  EXPECT_EQ(removed.actions().first()->text(), "IBMPC");
}

TEST_F(CharsetControllers, SubmenuOfADestroyedMenuIsRemoved) {
  TTBXCharsetSubMenuController controller(registry);
  auto menu = std::make_unique<QMenu>();
  controller.CreateSubmenu(menu.get(), "Auto");
  menu.reset();
  ChangeLanguage();  // must not touch the destroyed menu
}

// A language change reaches the controllers through the window they belong
// to; the captions come from the current language.
TEST_F(CharsetControllers, ListsOfAWindowFollowItsLanguageChangeKeepingTheirCodes) {
  TBuiltInLanguageAtEnd builtIn;
  TCharsetRegistry menuRegistry;  // each controller must follow the change itself
  QWidget window;
  // Both controllers are children of the window, so the window's LanguageChange event is how they
  // learn of the change.
  auto* combos = new TTNTCharsetComboController(registry, &window);
  auto* menus = new TTBXCharsetSubMenuController(menuRegistry, &window);
  auto* box = new QComboBox(&window);
  combos->Attach(box);
  TTNTCharsetComboController::Select(box, meCP850);
  int indexChanges = 0;
  QObject::connect(box, &QComboBox::currentIndexChanged, [&] { ++indexChanges; });
  QMenu menu;
  TTBXCharsetSubmenu* submenu = menus->CreateSubmenu(&menu);
  // The automatic first entry takes its caption from the current language, which is still the
  // built-in one here.
  submenu->SetAutomaticFirstEntry();
  submenu->SetCode(meLatin2);
  EXPECT_EQ(MenuEntries(menu)[0], std::make_pair(QString("<Automatisch>"), 0));

  // Only three captions are loaded; the test checks just these.
  SetCurrentLanguage(Language("[TCharsetCaptions]\n"
                              "Encoding_Automatic=<Automatic>\n"
                              "Encoding_CP850=DOS Latin-1\n"
                              "Encoding_Latin2=ISO Latin-2\n"));
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&window, &change);
  EXPECT_EQ(TTNTCharsetComboController::SelectedCode(box), meCP850);
  EXPECT_EQ(box->currentText(), "DOS Latin-1");
  EXPECT_EQ(indexChanges, 0);
  EXPECT_EQ(MenuEntries(menu)[0], std::make_pair(QString("<Automatic>"), 0));
  EXPECT_EQ(CheckedCodes(menu), std::vector<int>{meLatin2});
  EXPECT_EQ(EntryWithCode(menu, meLatin2)->text(), "ISO Latin-2");
  EXPECT_EQ(AutomaticCharsetCaption(), "<Automatic>");

  // A controller made now takes the current captions at once.
  TCharsetRegistry fresh;
  // A controller built after the change gets the loaded captions without any event.
  TTNTCharsetComboController later(fresh);
  QComboBox laterBox;
  later.Attach(&laterBox);
  EXPECT_EQ(laterBox.itemText(laterBox.findData(int(meCP850))), "DOS Latin-1");

  // With no language loaded, the built-in captions return and the checked code stays.
  SetCurrentLanguage(nullptr);
  QCoreApplication::sendEvent(&window, &change);
  EXPECT_EQ(box->currentText(), "CP850");
  EXPECT_EQ(MenuEntries(menu)[0].first, "<Automatisch>");
  EXPECT_EQ(CheckedCodes(menu), std::vector<int>{meLatin2});
}

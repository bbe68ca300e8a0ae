// The main window's character set commands: the "Codierung" menu, "Aktuelle
// Textcodierung zuweisen", "Textcodierung zurücksetzen", and the area's
// default character set given in its properties window.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include "TempDir.h"
#include "UiTestHelpers.h"
#include "areamgr/LinkList.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/CharsetNames.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "ui/main/MessageListWindow.h"
#include "ui/msgbase/AreaProperties.h"
#include "ui/msgbase/CharsetSubmenu.h"

namespace {
// "Привет" in CP866.
const std::string Cp866Greeting = "\x8F\xE0\xA8\xA2\xA5\xE2";

// RU.TEST, default Latin-1, holds: 0 a CP866 text without CHRS kludge, 1 the
// same text with its CHRS kludge, 2 an ASCII text.
class MainWindowEncodingTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    areas.SetDirectory(dir.Path());
    TArea* area = areas.AddAreaSilently("RU.TEST", "RU.TEST", AreaType::Echomail, -1);
    TAreaSettings s = area->Settings();
    // With Latin-1 as the default, message 0, which has no kludge, is not shown as the greeting
    // until CP866 is chosen. Several tests assert this first.
    s.DefaultEncoding = meLatin1;
    area->SetSettings(s);
    area->Open();
    Add(*area, Cp866Greeting + "\r", 1000);
    // The literal is split after "\x01" because otherwise the hex escape would also take in the
    // following "C".
    Add(*area, "\x01" "CHRS: CP866 2\r" + Cp866Greeting + "\r", 2000);
    Add(*area, "plain\r", 3000);
    // Flushed before closing so that the window, and any later reopen, reads the three stored
    // messages.
    ASSERT_TRUE(area->Flush(false));
    area->Close();
    window = std::make_unique<TMessageListWindow>(areas, uplinks, textGroups, charsets, registry, settings);
    window->show();
    window->SelectArea(Area());
  }
  void TearDown() override {
    window.reset();
    FreeClosedWindows();
  }

  static void Add(TArea& area, const std::string& text, uint32_t written) {
    // Each message gets the charset that CharsetFromKludges finds, so message 1 starts as CP866
    // through its CHRS line.
    auto mail = std::make_unique<TMail>(StoredBytes(text), TMailHeader{});
    mail->RefreshNames();
    mail->Header.Charset = mail->CharsetFromKludges();
    mail->Header.DateWritten = written;
    area.AddMessage(std::move(mail));
  }
  TArea* Area() { return areas.FindByName("RU.TEST"); }
  // True only when the reading pane decodes the message as CP866.
  bool ShowsGreeting() {
    return static_cast<QTextBrowser*>(window->ReadingView())->toPlainText().contains(QStringLiteral("Привет"));
  }
  // Chooses the entry with `code` in the "Codierung" menu as a click does.
  void ChooseEncoding(int code) {
    // Finds the menu entry by its data and skips separators. Code 0 is the "<Automatisch>" entry,
    // as the tests below use it.
    for (QAction* action : window->EncodingMenu()->Menu()->actions())
      if (!action->isSeparator() && action->data().toInt() == code) {
        action->trigger();
        return;
      }
    // FAIL returns from this void helper and marks the test failed when no entry carries `code`.
    FAIL() << "no entry for " << code;
  }
  // Maps message indexes to rows through the Qt::UserRole + 1 data, because row order need not
  // match index order. Every row is scanned for each index, and an index with no row selects
  // nothing.
  void SelectRows(const std::vector<int>& indexes) {
    QItemSelectionModel* selection = window->MessageList()->selectionModel();
    selection->clearSelection();
    for (int index : indexes)
      for (int row = 0; row < window->MessageList()->model()->rowCount(); ++row) {
        QModelIndex item = window->MessageList()->model()->index(row, 0);
        if (item.data(Qt::UserRole + 1).toInt() == index)
          selection->select(item, QItemSelectionModel::Select | QItemSelectionModel::Rows);
      }
  }

  TTempDir dir;
  TAreaList areas;
  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  std::unique_ptr<TMessageListWindow> window;
};
}  // namespace

TEST_F(MainWindowEncodingTest, MenuStartsWithAutomaticAndFollowsTheShownMessage) {
  QMenu* menu = window->EncodingMenu()->Menu();
  EXPECT_EQ(menu->objectName(), QStringLiteral("MnEncoding"));
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("<Automatisch>"));
  EXPECT_TRUE(menu->actions().first()->isChecked());
  EXPECT_TRUE(menu->isEnabled());
  window->GotoMessage(-1);
  // With no message shown (index -1), the menu is disabled.
  EXPECT_FALSE(menu->isEnabled());
}

TEST_F(MainWindowEncodingTest, ChosenCharsetShowsTheMessageAndIsKeptInItsEntry) {
  window->GotoMessage(0);
  ASSERT_FALSE(ShowsGreeting());
  ChooseEncoding(meCP866);
  EXPECT_TRUE(ShowsGreeting());
  // The choice is written both into the area's entry and into the window's view of it.
  EXPECT_EQ(Area()->GetEntry(0).Charset, meCP866);
  EXPECT_EQ(window->View().Entry(0).Charset, meCP866);
  // A refresh of the list keeps the choice for the message shown.
  window->RefreshMessageList();
  EXPECT_EQ(window->EncodingMenu()->Code(), meCP866);
  EXPECT_TRUE(ShowsGreeting());
  // Another message drops the choice; the entry keeps the message readable.
  window->GotoMessage(2);
  // Showing another message resets the menu to automatic. The entry of message 0 keeps CP866, so
  // going back shows the greeting again.
  EXPECT_EQ(window->EncodingMenu()->Code(), 0);
  window->GotoMessage(0);
  EXPECT_TRUE(ShowsGreeting());
  // The entry is stored with the area.
  window->SelectArea(areas.FindByName("NETMAIL"));
  // Changing the area closes RU.TEST, so reopening it proves the charset was stored rather than
  // only held in memory.
  ASSERT_FALSE(Area()->IsOpen());
  ASSERT_TRUE(Area()->Open());
  EXPECT_EQ(Area()->GetEntry(0).Charset, meCP866);
  Area()->Close();
}

TEST_F(MainWindowEncodingTest, AutomaticRebuildsTheEntryFromTheStoredMessage) {
  window->GotoMessage(0);
  // The charset the entry had on its own is kept, to compare after choosing automatic again.
  const uint8_t own = Area()->GetEntry(0).Charset;
  ChooseEncoding(meCP866);
  ASSERT_TRUE(ShowsGreeting());
  ChooseEncoding(0);
  EXPECT_EQ(Area()->GetEntry(0).Charset, own);
  EXPECT_FALSE(ShowsGreeting());
  EXPECT_EQ(window->EncodingMenu()->Code(), 0);
}

TEST_F(MainWindowEncodingTest, SetEncodingGivesTheSelectionTheShownCharsetAndResetTakesItBack) {
  window->GotoMessage(1);  // CP866 by its kludge
  SelectRows({0, 1, 2});
  ASSERT_TRUE(window->Action(TMainCommand::AcSetEncoding)->isEnabled());
  window->Action(TMainCommand::AcSetEncoding)->trigger();
  // All three selected entries, including the ASCII one, take the charset of the shown message.
  for (int i : {0, 1, 2}) EXPECT_EQ(Area()->GetEntry(i).Charset, meCP866) << i;
  window->GotoMessage(0);
  EXPECT_TRUE(ShowsGreeting());

  ChooseEncoding(meLatin2);
  SelectRows({0, 1});
  window->Action(TMainCommand::AcResetEncoding)->trigger();
  // Reset puts the menu back to automatic. Entry 0 is rebuilt from its stored message without
  // CP866, entry 1 falls back to CP866 from its own kludge, and entry 2 was not selected and stays
  // unchanged.
  EXPECT_EQ(window->EncodingMenu()->Code(), 0);
  EXPECT_NE(Area()->GetEntry(0).Charset, meCP866);
  EXPECT_EQ(Area()->GetEntry(1).Charset, meCP866);
  EXPECT_EQ(Area()->GetEntry(2).Charset, meCP866);  // not selected
  EXPECT_FALSE(ShowsGreeting());
}

TEST_F(MainWindowEncodingTest, AreaDefaultFromThePropertiesWindowRedisplaysTheMessage) {
  window->GotoMessage(0);
  ASSERT_FALSE(ShowsGreeting());
  QAction* properties = window->Action(TMainCommand::AcAreaProperties);
  ASSERT_TRUE(properties->isEnabled());
  properties->trigger();
  auto* dialog = window->findChild<TAreaProperties*>();
  ASSERT_NE(dialog, nullptr);
  auto* encoding = Child<QComboBox>(dialog, "DefaultEncoding");
  // The combo entry is found by its charset data, not by its position.
  ChooseEntry(dialog, "DefaultEncoding", encoding->findData(int(meCP866)));
  Click(dialog, "BtnOK");
  EXPECT_EQ(Area()->Settings().DefaultEncoding, meCP866);
  // Pressing OK stores the new default and redraws the shown message, which has no kludge and now
  // decodes as CP866.
  EXPECT_TRUE(ShowsGreeting());
}

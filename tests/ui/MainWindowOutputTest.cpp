// The main window's way out for messages: the uudecode command over the
// selected messages, and the sender and receiver links of the reading pane
// opening the nodelist lookup on their address.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

#include "QtApp.h"
#include "TempDir.h"
#include "areamgr/LinkList.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "msgbase/text/UUEncode.h"
#include "nodelist/NodelistLookup.h"
#include "ui/main/MessageListWindow.h"
#include "ui/main/ReadingView.h"
#include "ui/msgbase/UUDecoder.h"
#include "ui/nodelist/NodelistLookupWindow.h"

namespace {

class MainWindowOutputTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    areas.SetDirectory(dir.Path());
    TArea* netmail = areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
    THBMail b;
    b.TargetArea = TTargetArea{"NETMAIL", false};
    b.OrigAddr = {2, 240, 1, 5};
    b.DestAddr = {2, 240, 7, 0};
    b.FromName = u"Ann";
    b.ToName = u"Bob";
    b.Subject = u"Datei";
    b.Lines = {u"Anbei:"};
    for (const std::string& line : UUEncodeLines("hello", "a.txt")) b.Lines.emplace_back(line.begin(), line.end());
    netmail->Open();
    netmail->AddMessage(b.Build());
    ASSERT_TRUE(netmail->Flush(false));
    netmail->Close();
    window = std::make_unique<TMessageListWindow>(areas, uplinks, textGroups, charsets, registry, settings);
    window->SetNodelistReader(&reader);
    window->SelectArea(netmail);
    window->GotoMessage(0);
  }
  void TearDown() override { window.reset(); }

  TTempDir dir;
  TAreaList areas;
  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  TNodelistLookup reader;
  std::unique_ptr<TMessageListWindow> window;
};

TEST_F(MainWindowOutputTest, UUDecodeShowsTheSelectedMessagesLines) {
  window->MessageList()->selectAll();
  QAction* uudecode = window->Action(TMainCommand::AcUUDecode);
  ASSERT_TRUE(uudecode->isEnabled());
  uudecode->trigger();
  auto* decoder = window->findChild<TUUDecoder*>();
  ASSERT_NE(decoder, nullptr);
  EXPECT_TRUE(decoder->TextPane()->toPlainText().contains(QStringLiteral("begin 644 a.txt")));
  decoder->close();
}

TEST_F(MainWindowOutputTest, TheSenderAndReceiverLinksLookUpTheirAddress) {
  auto* reading = qobject_cast<TReadingView*>(window->ReadingView());
  ASSERT_NE(reading, nullptr);
  const struct {
    bool Sender;
    int Zone, Net, Node, Point;
  } cases[] = {{true, 2, 240, 1, 5}, {false, 2, 240, 7, 0}};
  for (const auto& c : cases) {
    if (c.Sender) emit reading->SenderClicked();
    else emit reading->ReceiverClicked();
    TNodelistLookupWindow* lookup = window->NodelistWindow();
    ASSERT_NE(lookup, nullptr);
    EXPECT_TRUE(lookup->isVisible());
    const TSearchCriteria criteria = lookup->Criteria();
    EXPECT_EQ(criteria.Zone, c.Zone);
    EXPECT_EQ(criteria.Net, c.Net);
    EXPECT_EQ(criteria.Node, c.Node);
    EXPECT_EQ(criteria.Point, c.Point);
    ASSERT_TRUE(QTest::qWaitFor([lookup] { return !lookup->Searching(); }, 10000));
  }
}

}  // namespace

// The main window's way out for messages: the uudecode command over the
// selected messages, and the sender and receiver links of the reading pane
// opening the nodelist lookup on the sender's address and the receiver's
// name.
#include <gtest/gtest.h>

#include <array>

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
#include "FileText.h"
#include "core/UserNotifier.h"
#include "nodelist/NodeListProcessor.h"
#include "nodelist/NodelistFixtures.h"
#include "nodelist/NodelistLookup.h"
#include "ui/main/MessageListWindow.h"
#include "ui/main/ReadingView.h"
#include "ui/msgbase/UUDecoder.h"
#include "ui/nodelist/NodelistLookupWindow.h"
#include "ui/nodelist/NodelistResultsModel.h"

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

// The information boxes the window shows, kept for the test.
class TInfoLog : public TUserNotifier {
public:
  void ShowInfo(const std::u16string& text) override { Infos.push_back(text); }
  std::vector<std::u16string> Infos;
};

// An index compiled from a nodelist of `lines` in `dir`.
void CompileNodelist(const std::filesystem::path& dir, const std::vector<std::string>& lines) {
  std::filesystem::create_directories(dir / "lists");
  WriteFileText(dir / "lists/NODELIST.001", MakeList(1, lines));
  TNodeListProcessor({{{"NODELIST", "", 2}}, {}}, dir / "lists", dir, nullptr).Compile();
}

std::array<int, 4> AddressOf(const TSearchCriteria& c) { return {c.Zone, c.Net, c.Node, c.Point}; }

TEST_F(MainWindowOutputTest, TheSenderLinkFindsTheSenderOrItsBossAndTheReceiverLinkItsName) {
  // The message comes from the point 2:240/1.5 to Bob; the list holds the
  // boss node 2:240/1 and Bob's node 2:240/7, not the point.
  CompileNodelist(dir.Path() / "listed", {"Zone,2,Zone_2,Earth,Zone_Sysop,000-0-0,33600,CM",
                                          "Host,240,Net_240,City,Host_Sysop,7-1,33600,CM",
                                          ",1,Ann_BBS,City,Ann_Sysop,7-2,33600,CM,IBN",
                                          ",7,Bob_BBS,City,Bob,7-3,33600,CM,IBN"});
  reader.SetIndexDirectory(dir.Path() / "listed");
  TInfoLog infos;
  window->SetNotifier(&infos);
  auto* reading = qobject_cast<TReadingView*>(window->ReadingView());
  ASSERT_NE(reading, nullptr);

  emit reading->SenderClicked();
  TNodelistLookupWindow* lookup = window->NodelistWindow();
  ASSERT_NE(lookup, nullptr);
  EXPECT_TRUE(lookup->isVisible());
  TSearchCriteria criteria = lookup->Criteria();
  EXPECT_EQ(AddressOf(criteria), (std::array{2, 240, 1, 0}));
  ASSERT_TRUE(QTest::qWaitFor([lookup] { return !lookup->Searching(); }, 10000));

  emit reading->ReceiverClicked();
  criteria = lookup->Criteria();
  EXPECT_EQ(criteria.Sysop, "BOB");
  EXPECT_EQ(AddressOf(criteria), (std::array{-1, -1, -1, -1}));
  ASSERT_TRUE(QTest::qWaitFor([lookup] { return !lookup->Searching(); }, 10000));
  ASSERT_EQ(lookup->Results().rowCount(), 1);
  EXPECT_EQ(lookup->SelectedAddress(), (TFidoAddr{2, 240, 7, 0}));
  EXPECT_TRUE(infos.Infos.empty());
  lookup->close();

  // Neither the point nor its boss listed: the user is told, no lookup opens.
  CompileNodelist(dir.Path() / "other", {"Zone,2,Zone_2,Earth,Zone_Sysop,000-0-0,33600,CM",
                                         "Host,241,Net_241,City,Host_Sysop,7-1,33600,CM"});
  TNodelistLookup other;
  other.SetIndexDirectory(dir.Path() / "other");
  window->SetNodelistReader(&other);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  emit reading->SenderClicked();
  ASSERT_EQ(infos.Infos.size(), 1u);
  EXPECT_EQ(infos.Infos[0], u"Die Nodeliste enthält keinen Eintrag für 2:240/1.5");
  EXPECT_EQ(window->NodelistWindow(), nullptr);
  window->SetNotifier(nullptr);
}

}  // namespace

// The main window's outbound view: its rows from a prepared outbound, "Nicht
// senden" taking a file off the send list (the file stays unless the user
// also confirms deleting it), a busy flag of another program blocking it,
// and "Export" filling the outbound and refreshing the view.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QTreeWidget>
#include <deque>

#include "ExportProfile.h"
#include "FileText.h"
#include "MessageEditorSupport.h"
#include "QtApp.h"
#include "areamgr/LinkList.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "msgbase/StoredMessage.h"
#include "outbound/FlowFile.h"
#include "outbound/OutPacket.h"
#include "ui/main/MessageListWindow.h"
#include "ui/main/OutboundRows.h"
#include "ui/main/OutboundView.h"
#include "ui/tosser/ExportWindow.h"

namespace {

using namespace exporttest;
namespace fs = std::filesystem;

// Answers the questions in turn ("no" when none are left).
class TScriptedNotifier : public TAnsweringNotifier {
public:
  bool AskYesNo(const std::u16string& text) override {
    Answer = !Answers.empty() && Answers.front();
    if (!Answers.empty()) Answers.pop_front();
    return TAnsweringNotifier::AskYesNo(text);
  }
  std::deque<bool> Answers;
};

// The node 2:5020/1042 ("139c0412") waits for a packet, a bundle, a TIC file,
// a file to empty after sending, an attached file to keep and a request;
// an empty and a missing file it also lists give no row.
class MainWindowOutboundTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    files = p.Dir.Path() / "files";
    fs::create_directories(files);
    fs::create_directories(p.Outbound);
    auto file = [](const fs::path& path, const std::string& text) {
      WriteFileText(path, text);
      return path.string();
    };
    packet = file(p.Outbound / "0badf00d.pkt", std::string(60, 'p'));
    attached = file(files / "attach.zip", "zip");
    WriteFileText(Flow(), "^" + packet + "\r\n^" + file(p.Outbound / "0badf00d.we1", "bundle") + "\r\n^" +
                              file(files / "hatch.tic", "tic") + "\r\n#" + file(files / "report.txt", "report") +
                              "\r\n" + attached + "\r\n" + file(files / "empty.txt", "") + "\r\n" +
                              (files / "missing.txt").string() + "\r\n");
    request = file(p.Outbound / "139c0412.req", "FILES\r\n");
    settings.Outbound = p.Outbound.string();
    settings.Zone = 2;
    window = std::make_unique<TMessageListWindow>(p.Areas, uplinks, textGroups, charsets, registry, settings);
    window->SetNotifier(&notifier);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    view = window->findChild<QTreeWidget*>(QStringLiteral("OutboundView"));
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override { window.reset(); }

  fs::path Flow() const { return p.Outbound / "139c0412.flo"; }
  // How many lines the flow file has, and whether one names `path`.
  size_t LineCount() const { return ReadFlowLines(Flow()).size(); }
  bool Listed(const std::string& path) const {
    for (const std::string& line : ReadFlowLines(Flow()))
      if (ParseFlowLine(line).Path == path) return true;
    return false;
  }
  // The file rows under every node, in the view's order.
  std::vector<QTreeWidgetItem*> FileItems() const {
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      for (int k = 0; k < view->topLevelItem(i)->childCount(); ++k) items.push_back(view->topLevelItem(i)->child(k));
    return items;
  }
  QStringList Rows() const {
    QStringList names;
    for (QTreeWidgetItem* item : FileItems()) names << item->text(0);
    return names;
  }
  // "Nicht senden" on the row of `fileName`, answering `answers`.
  void RemoveRow(const QString& fileName, std::deque<bool> answers) {
    const QList<QTreeWidgetItem*> found = view->findItems(fileName, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << fileName.toStdString();
    view->setCurrentItem(found[0]);
    QAction* remove = window->Action(TMainCommand::AcRemoveFromOutbound);
    ASSERT_TRUE(remove->isEnabled());
    notifier.Answers = std::move(answers);
    remove->trigger();
  }

  TExportProfile p;
  fs::path files;
  std::string packet, attached, request;
  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  TScriptedNotifier notifier;
  std::unique_ptr<TMessageListWindow> window;
  QTreeWidget* view = nullptr;
};
}  // namespace

TEST_F(MainWindowOutboundTest, ListsRequestsAndListedFilesThatExistWithTheirTypeAndAction) {
  const std::vector<QStringList> expected = {
      // No packet to read, so no count of messages.
      {"0badf00d.pkt", "60 Bytes", "", "Normal", "Mail Bundle", "Delete", QString::fromStdString(packet)},
      {"0badf00d.we1", "6 Bytes", "", "Normal", "Archived Mail Bundle", "Delete",
       QString::fromStdString((p.Outbound / "0badf00d.we1").string())},
      {"hatch.tic", "3 Bytes", "", "Normal", ".TIC File", "Delete",
       QString::fromStdString((files / "hatch.tic").string())},
      {"report.txt", "6 Bytes", "", "Normal", "Dateianhang", "Truncate",
       QString::fromStdString((files / "report.txt").string())},
      {"attach.zip", "3 Bytes", "", "Normal", "Dateianhang", "Keep", QString::fromStdString(attached)},
      {"139c0412.req", "7 Bytes", "", "", "File Request", "Delete", QString::fromStdString(request)},
  };
  // One node, with its files and their total under it.
  ASSERT_EQ(view->topLevelItemCount(), 1);
  EXPECT_EQ(view->topLevelItem(0)->text(0), QStringLiteral("2:5020/1042"));
  EXPECT_EQ(view->topLevelItem(0)->text(1), QStringLiteral("85 Bytes"));
  EXPECT_EQ(view->topLevelItem(0)->text(TOutboundView::ColMessages), QString());
  EXPECT_EQ(view->topLevelItem(0)->text(TOutboundView::ColFlavour), QStringLiteral("6 Dateien"));
  const std::vector<QTreeWidgetItem*> items = FileItems();
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    QStringList shown;
    for (int c = 0; c < view->columnCount(); ++c) shown << items[i]->text(c);
    EXPECT_EQ(shown, expected[i]);
  }
  view->setCurrentItem(view->topLevelItem(0));
  EXPECT_FALSE(window->Action(TMainCommand::AcRemoveFromOutbound)->isEnabled()) << "a node is no file";
  view->setCurrentItem(nullptr);
  EXPECT_FALSE(window->Action(TMainCommand::AcRemoveFromOutbound)->isEnabled()) << "no row chosen";

  // "Rescan" shows what changed on the disk meanwhile.
  fs::remove(files / "hatch.tic");
  window->Action(TMainCommand::AcRescan)->trigger();
  EXPECT_FALSE(Rows().contains(QStringLiteral("hatch.tic")));
  EXPECT_EQ(FileItems().size(), 5u);
}

TEST_F(MainWindowOutboundTest, EachMailPacketTellsHowManyMessagesWaitAndTheNodeTheirSum) {
  // Node 2:5020/1043 waits for two packets of the exporter, with two and one messages.
  const TFidoAddr own{2, 5020, 1042, 1}, node{2, 5020, 1043, 0};
  std::string lines;
  for (int messages : {2, 1}) {
    TOutPacket out(own, node, "");
    for (int i = 0; i < messages; ++i) out.AddMail(std::make_unique<TMail>(StoredBytes("Hello\r"), TMailHeader{}));
    lines += "^" + out.WriteToDirectory(p.Outbound).string() + "\r\n";
  }
  WriteFileText(p.Outbound / "139c0413.flo", lines);
  window->Action(TMainCommand::AcRescan)->trigger();
  const QList<QTreeWidgetItem*> nodes = view->findItems(QStringLiteral("2:5020/1043"), Qt::MatchExactly);
  ASSERT_EQ(nodes.size(), 1);
  EXPECT_EQ(nodes[0]->text(TOutboundView::ColMessages), QStringLiteral("3"));
  ASSERT_EQ(nodes[0]->childCount(), 2);
  QStringList counts;
  for (int i = 0; i < 2; ++i) counts << nodes[0]->child(i)->text(TOutboundView::ColMessages);
  counts.sort();
  EXPECT_EQ(counts, (QStringList{"1", "2"}));
}

TEST_F(MainWindowOutboundTest, NotSendingRemovesTheLineAndDeletesTheFileOnlyWhenAskedTo) {
  // "No" changes nothing.
  RemoveRow(QStringLiteral("0badf00d.pkt"), {false});
  EXPECT_EQ(notifier.Questions, QStringList{QStringLiteral(
                                    "Wollen Sie die Datei 0badf00d.pkt wirklich aus der Liste der an 2:5020/1042 zu "
                                    "sendenden Dateien streichen?")});
  EXPECT_EQ(LineCount(), 7u);

  // A packet deleted after sending: the second question, answered "no", keeps it.
  notifier.Questions.clear();
  RemoveRow(QStringLiteral("0badf00d.pkt"), {true, false});
  ASSERT_EQ(notifier.Questions.size(), 2);
  EXPECT_TRUE(notifier.Questions[1].startsWith(QStringLiteral("Die Datei 0badf00d.pkt auch löschen?")));
  EXPECT_FALSE(Listed(packet));
  EXPECT_EQ(LineCount(), 6u);
  EXPECT_TRUE(fs::exists(packet));
  EXPECT_FALSE(Rows().contains(QStringLiteral("0badf00d.pkt")));

  // ... and deleted when the user says so.
  RemoveRow(QStringLiteral("report.txt"), {true, true});
  EXPECT_FALSE(fs::exists(files / "report.txt"));

  // A file kept after sending is only taken off the list: one question.
  notifier.Questions.clear();
  RemoveRow(QStringLiteral("attach.zip"), {true, true});
  EXPECT_EQ(notifier.Questions.size(), 1);
  EXPECT_TRUE(fs::exists(attached));
  EXPECT_FALSE(Listed(attached));

  // A request is deleted.
  RemoveRow(QStringLiteral("139c0412.req"), {true});
  EXPECT_FALSE(fs::exists(request));
  EXPECT_EQ(Rows(), (QStringList{"0badf00d.we1", "hatch.tic"}));
  EXPECT_TRUE(notifier.Errors.isEmpty()) << notifier.Errors.join('\n').toStdString();
  EXPECT_FALSE(fs::exists(p.Outbound / "139c0412.bsy")) << "the busy flag is given back";
}

TEST_F(MainWindowOutboundTest, ABusyFlagOfAnotherProgramChangesNothing) {
  const std::string before = ReadFileText(Flow());
  WriteFileText(p.Outbound / "139c0412.bsy", "binkd");
  for (const char* name : {"0badf00d.pkt", "139c0412.req"}) {
    notifier.Infos.clear();
    RemoveRow(QString::fromLatin1(name), {true, true});
    ASSERT_EQ(notifier.Infos.size(), 1) << name;
    EXPECT_TRUE(notifier.Infos[0].contains(QStringLiteral("2:5020/1042"))) << notifier.Infos[0].toStdString();
  }
  EXPECT_EQ(ReadFileText(Flow()), before);
  EXPECT_TRUE(fs::exists(packet));
  EXPECT_TRUE(fs::exists(request));
  EXPECT_EQ(ReadFileText(p.Outbound / "139c0412.bsy"), "binkd") << "another program's flag stays";
  EXPECT_EQ(FileItems().size(), 6u);
}

TEST_F(MainWindowOutboundTest, ExportRunsInTheBackgroundAndTheOutboundViewShowsItsPacket) {
  QAction* exportCommand = window->Action(TMainCommand::AcExport);
  EXPECT_FALSE(exportCommand->isEnabled()) << "nothing to set an export up with";
  window->SetExportSetup([this] { return std::make_pair(p.ExportConfig, p.ExportContext()); });
  ASSERT_TRUE(exportCommand->isEnabled());
  p.WriteUnsent("ECHO", "hello");
  window->SelectArea(p.Areas.FindByName("ECHO"));
  exportCommand->trigger();
  TExportWindow* exportWindow = window->ExportWindow();
  EXPECT_TRUE(exportWindow->isVisible());
  EXPECT_TRUE(exportWindow->Running());
  EXPECT_FALSE(window->close()) << "closing waits for the export";
  QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 30000);
  EXPECT_FALSE(exportWindow->Running());
  // One new packet besides the prepared one, listed and shown.
  QStringList packets = Rows().filter(QStringLiteral(".pkt"));
  EXPECT_EQ(packets.size(), 2) << Rows().join(' ').toStdString();
  EXPECT_EQ(p.Areas.FindByName("ECHO")->Counters().UnsentCount, 0);
}

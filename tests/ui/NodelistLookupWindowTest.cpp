// The nodelist lookup window over a compiled index: a search fills the
// list and the details, a search asked for while one runs makes exactly one
// more, select mode closes with "Ok" on a double click, and closing during a
// search does not wait for it to finish.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "FileText.h"
#include "TempDir.h"
#include "nodelist/NodeListProcessor.h"
#include "nodelist/NodelistFixtures.h"
#include "mailer/MBList.h"
#include "nodelist/NodelistLookup.h"
#include "ui/QtApp.h"
#include "ui/nodelist/NodelistLookupWindow.h"
#include "ui/nodelist/NodelistResultsModel.h"
#include "ui/nodelist/NodeMailbox.h"

namespace fs = std::filesystem;

namespace {
class NodelistLookupWindow : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    fs::create_directories(dir_.Path() / "lists");
    WriteFileText(dir_.Path() / "lists/NODELIST.001", MakeList(1, RealShapedLines(entries_)));
    TNodeListProcessor({{{"NODELIST", "", 2}}, {}}, dir_.Path() / "lists", dir_.Path(), nullptr).Compile();
    reader_.SetIndexDirectory(dir_.Path());
  }
  static void WaitForSearch(const TNodelistLookupWindow& w) {
    for (int i = 0; i < 3000 && w.Searching(); ++i) QTest::qWait(5);
  }
  int entries_ = 500;
  TTempDir dir_;
  TNodelistLookup reader_;
};

TEST_F(NodelistLookupWindow, ShowsTheMatchesAndTheFocusedDetails) {
  TNodelistLookupWindow w(reader_);
  w.SetCriteria({1, 1001, -1, -1, "", "", "", ""});
  w.show();
  WaitForSearch(w);
  const TNodelistResultsModel& results = w.Results();
  ASSERT_GT(results.rowCount(), 1);
  for (int row = 0; row < results.rowCount(); ++row)
    EXPECT_TRUE(results.Text(row, TNodelistResultsModel::ColAddress).startsWith(QStringLiteral("1:1001/")));
  EXPECT_EQ(results.Text(0, TNodelistResultsModel::ColType), QStringLiteral("Host"));
  EXPECT_EQ(w.SelectedAddress(), (TFidoAddr{1, 1001, 0, 0}));
  EXPECT_EQ(w.SelectedSysop(), QStringLiteral("Host Sysop 0"));
  auto* group = w.findChild<QWidget*>(QStringLiteral("GrpResults"));
  EXPECT_TRUE(group->property("title").toString().endsWith(QStringLiteral("von 500 Einträgen angezeigt")));

  // A node's flags end in its host; the details wrap between flags instead
  // of cutting it, and the list's tool tip holds what its column cuts.
  auto* list = w.findChild<QTreeView*>(QStringLiteral("ResultList"));
  list->setCurrentIndex(results.index(1, TNodelistResultsModel::ColFlags));
  const QString flags = results.Text(1, TNodelistResultsModel::ColFlags);
  ASSERT_TRUE(flags.contains(QStringLiteral(",IBN:n"))) << flags.toStdString();
  auto* shown = w.findChild<QLabel*>(QStringLiteral("EdDetailFlags"));
  EXPECT_TRUE(shown->wordWrap());
  EXPECT_EQ(shown->text(), QString(flags).replace(',', QStringLiteral(", ")));
  EXPECT_EQ(results.index(1, TNodelistResultsModel::ColFlags).data(Qt::ToolTipRole).toString(), flags);
}

TEST_F(NodelistLookupWindow, ASearchAskedForDuringOneRunsOnceMore) {
  TNodelistLookupWindow w(reader_);
  w.show();  // starts a search for everything
  w.SetCriteria({-1, -1, -1, -1, "bbs 1", "", "", ""});
  w.StartSearch();
  w.StartSearch();
  WaitForSearch(w);
  ASSERT_GT(w.Results().rowCount(), 0);
  EXPECT_LT(w.Results().rowCount(), 500);
  for (int row = 0; row < w.Results().rowCount(); ++row)
    EXPECT_TRUE(w.Results().Text(row, TNodelistResultsModel::ColName).startsWith(QStringLiteral("BBS 1")));
}

TEST_F(NodelistLookupWindow, SelectModeClosesWithOkOnADoubleClick) {
  TNodelistLookupWindow w(reader_);
  w.SetCriteria({1, 1001, -1, -1, "", "", "", ""});
  QTimer::singleShot(0, &w, [&w] {
    WaitForSearch(w);
    auto* list = w.findChild<QTreeView*>(QStringLiteral("ResultList"));
    const QRect cell = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  });
  QTimer::singleShot(10000, &w, &QDialog::reject);  // a double click that does nothing fails, not hangs
  EXPECT_TRUE(w.SelectNode(QStringLiteral("Empfänger wählen")));
  EXPECT_EQ(w.SelectedAddress(), (TFidoAddr{1, 1001, 0, 0}));
}

TEST_F(NodelistLookupWindow, ClosingDuringASearchStopsIt) {
  entries_ = 40000;
  SetUp();
  auto w = std::make_unique<TNodelistLookupWindow>(reader_);
  w->SetCriteria({-1, -1, -1, -1, "", "", "", "nothing like this"});
  w->show();
  ASSERT_TRUE(w->Searching());
  const auto start = std::chrono::steady_clock::now();
  w.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
}  // namespace

namespace {
TEST_F(NodelistLookupWindow, TheDetailButtonsSearchForTheFocusedValue) {
  TNodelistLookupWindow w(reader_);
  w.SetCriteria({1, 1002, 0, -1, "", "", "", ""});  // the host, "Host_Sysop_1"
  w.show();
  WaitForSearch(w);
  ASSERT_EQ(w.Results().rowCount(), 1);
  const QString sysop = w.Results().Text(0, TNodelistResultsModel::ColSysop);
  w.findChild<QToolButton*>(QStringLiteral("BtnSearchSysop"))->click();
  WaitForSearch(w);
  EXPECT_EQ(w.Criteria().Net, -1);
  ASSERT_GT(w.Results().rowCount(), 1);
  for (int row = 0; row < w.Results().rowCount(); ++row)
    EXPECT_TRUE(w.Results().Text(row, TNodelistResultsModel::ColSysop).contains(sysop));
  w.findChild<QToolButton*>(QStringLiteral("BtnSearchAddress"))->click();
  WaitForSearch(w);
  const TSearchCriteria c = w.Criteria();
  EXPECT_EQ(c.Sysop, "");
  EXPECT_EQ(c.Point, -1);
  EXPECT_EQ(w.Results().Text(0, TNodelistResultsModel::ColAddress).section('.', 0, 0),
            QString::fromStdString(AddrToStr({static_cast<uint16_t>(c.Zone), static_cast<uint16_t>(c.Net),
                                              static_cast<uint16_t>(c.Node), 0})));
}
}  // namespace

namespace {
TEST_F(NodelistLookupWindow, TheContextEntriesHandTheFocusedNodeToTheirHooks) {
  TNodelistLookupWindow w(reader_);
  auto* contact = w.findChild<QAction*>(QStringLiteral("AcAddContact"));
  auto* request = w.findChild<QAction*>(QStringLiteral("AcRequestFiles"));
  ASSERT_TRUE(contact && request);
  EXPECT_FALSE(contact->isVisible()) << "no entry without a hook";

  std::vector<TNodeChoice> chosen;
  w.SetNodeActions({.AddContact = {}, .RequestFiles = [&chosen](const TNodeChoice& node) { chosen.push_back(node); }});
  EXPECT_FALSE(contact->isVisible());
  EXPECT_TRUE(request->isVisible());
  request->trigger();
  EXPECT_TRUE(chosen.empty()) << "nothing is focused yet";

  w.SetCriteria({1, 1001, -1, -1, "", "", "", ""});
  w.show();
  WaitForSearch(w);
  request->trigger();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].Address, (TFidoAddr{1, 1001, 0, 0}));
  EXPECT_EQ(chosen[0].Sysop, QStringLiteral("Host Sysop 0"));
  EXPECT_EQ(chosen[0].Remark, QStringLiteral("Ist Sysop von ") + chosen[0].Name);
}

TEST_F(NodelistLookupWindow, AddingAResultToTheMailboxesTakesItsAddressNamesNumberAndFlags) {
  TNodelistLookupWindow w(reader_);
  auto* add = w.findChild<QAction*>(QStringLiteral("AcAddMailbox"));
  ASSERT_NE(add, nullptr);
  EXPECT_FALSE(add->isVisible()) << "no entry without a hook";
  TMBList mailboxes;
  w.SetNodeActions({.AddMailbox = [&](const TNodeChoice& node) { mailboxes.AddMailBox(MailboxFromNode(node)); }});
  EXPECT_TRUE(add->isVisible());
  w.SetCriteria({1, 1001, -1, -1, "", "", "", ""});
  w.show();
  WaitForSearch(w);
  auto* list = w.findChild<QTreeView*>(QStringLiteral("ResultList"));
  list->setCurrentIndex(w.Results().index(1, 0));
  add->trigger();

  ASSERT_EQ(mailboxes.Count(), 1);
  const TMailBox& box = *mailboxes.Item(0);
  const TNodelistResultsModel& row = w.Results();
  EXPECT_EQ(box.Address.Address(), w.FocusedNode().Address);
  EXPECT_EQ(QString::fromStdU16String(box.Name), row.Text(1, TNodelistResultsModel::ColName).replace('_', ' '));
  EXPECT_EQ(mailboxes.Name(0), box.Name);
  EXPECT_EQ(QString::fromStdU16String(box.Sysop), row.Text(1, TNodelistResultsModel::ColSysop).replace('_', ' '));
  EXPECT_EQ(box.Numbers, (std::vector<std::string>{row.Text(1, TNodelistResultsModel::ColPhone).toStdString()}));
  EXPECT_EQ(box.Flags, row.Text(1, TNodelistResultsModel::ColFlags).toStdString());
  EXPECT_TRUE(box.Filelist.empty());
}

TEST(NodeMailbox, OnlyANumberThatCanBeDialledBecomesTheMailboxsNumber) {
  const struct {
    const char* Phone;
    std::vector<std::string> Numbers;
  } cases[] = {{"49-30-1234", {"49-30-1234"}}, {"-Unpublished-", {}}, {"000-0-0", {}}, {"", {}}};
  for (const auto& c : cases) {
    TNodeChoice node;
    node.Phone = QString::fromLatin1(c.Phone);
    node.Flags = QStringLiteral("CM,IBN,INA:bbs.example");
    const std::unique_ptr<TMailBox> box = MailboxFromNode(node);
    EXPECT_EQ(box->Numbers, c.Numbers) << c.Phone;
    EXPECT_EQ(box->Flags, "CM,IBN,INA:bbs.example");
  }
}
}  // namespace

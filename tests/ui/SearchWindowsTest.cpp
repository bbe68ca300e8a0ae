// The search windows: find and replace in the editor's text, the search in
// the message shown, and the search assistant with its hits opening their
// messages in the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QWindow>

#include "TempDir.h"
#include "UiTestHelpers.h"
#include "areamgr/LinkList.h"
#include "core/Settings.h"
#include "core/UserNotifier.h"
#include "core/WinRegistry.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "ui/common/SARForm.h"
#include "ui/editor/EditorSearch.h"
#include "ui/main/MainSearch.h"
#include "ui/main/MessageListWindow.h"
#include "ui/msgbase/SearchAssistant.h"

namespace {
// The editor's search over a text field, its questions answered by `answers` in turn (then no).
class EditorSearchTest : public ::testing::Test {
protected:
  void Start(const QString& content) {
    text.setPlainText(content);
    QTextCursor start = text.textCursor();
    start.setPosition(0);
    text.setTextCursor(start);
  }
  TSARForm& Form(bool replace, const QString& pattern, const QString& replacement = {}, TFindOptions options = {}) {
    search.Show(replace);
    TSARForm& form = *search.Dialog();
    form.SetSearchText(pattern);
    Type(&form, QStringLiteral("EdReplace"), replacement);
    form.SetOptions(options);
    return form;
  }
  QString Selected() const { return text.textCursor().selectedText(); }
  int SelectionStart() const { return text.textCursor().selectionStart(); }

  struct TApp {
    TApp() { TestApp(); }
  } app;  // before the first widget
  QPlainTextEdit text;
  std::vector<bool> answers;
  QStringList questions;
  TEditorSearch search{text,
                       [this](const std::u16string& q) {
                         questions << QString::fromStdU16String(q);
                         if (answers.empty()) return false;
                         const bool answer = answers.front();
                         answers.erase(answers.begin());
                         return answer;
                       },
                       nullptr};
};

TEST_F(EditorSearchTest, FindNextWalksTheMatchesAndAsksAtTheEnd) {
  Start(QStringLiteral("Fido und fido\nFidonet ist fido"));
  Form(false, QStringLiteral("fido"), {}, {false, true});
  Click(search.Dialog(), QStringLiteral("BtFindNext"));
  EXPECT_EQ(SelectionStart(), 0);
  search.FindNext();
  EXPECT_EQ(SelectionStart(), 9);
  search.FindNext();  // "Fidonet" is no whole word
  EXPECT_EQ(SelectionStart(), 26);
  EXPECT_TRUE(questions.isEmpty());
  answers = {true};
  search.FindNext();  // the end: yes goes on from the start
  EXPECT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0], QStringLiteral("Textende erreicht. Soll am Anfang weitergesucht werden ?"));
  EXPECT_EQ(SelectionStart(), 0);
  // Nothing anywhere: asked once per pass until the answer is no.
  Form(false, QStringLiteral("zzz"));
  answers = {true, true};
  questions.clear();
  search.FindNext();
  EXPECT_EQ(questions.size(), 3);
}

TEST_F(EditorSearchTest, ReplaceChangesAMatchingSelectionAndFindsTheNext) {
  Start(QStringLiteral("alt und ALT und alt"));
  TSARForm& form = Form(true, QStringLiteral("alt"), QStringLiteral("neu"));
  Click(&form, QStringLiteral("BtReplace"));  // nothing selected yet: only finds
  EXPECT_EQ(text.toPlainText(), QStringLiteral("alt und ALT und alt"));
  EXPECT_EQ(SelectionStart(), 0);
  Click(&form, QStringLiteral("BtReplace"));
  EXPECT_EQ(text.toPlainText(), QStringLiteral("neu und ALT und alt"));
  EXPECT_EQ(Selected(), QStringLiteral("ALT"));
  form.SetOptions({true, false});
  Click(&form, QStringLiteral("BtReplace"));  // with case "ALT" is no match: skipped
  EXPECT_EQ(text.toPlainText(), QStringLiteral("neu und ALT und alt"));
  EXPECT_EQ(SelectionStart(), 16);
}

TEST_F(EditorSearchTest, ReplaceAllIsOnePassOneUndoAndNoQuestion) {
  Start(QStringLiteral("fido hier, Fido dort"));
  TSARForm& form = Form(true, QStringLiteral("fido"), QStringLiteral("FidoNet fido"));
  Click(&form, QStringLiteral("BtReplaceAll"));
  EXPECT_EQ(text.toPlainText(), QStringLiteral("FidoNet fido hier, FidoNet fido dort"));
  EXPECT_EQ(Child<QLabel>(&form, QStringLiteral("LbNote"))->text(), QStringLiteral("2 Stellen ersetzt"));
  EXPECT_TRUE(questions.isEmpty());
  text.undo();
  EXPECT_EQ(text.toPlainText(), QStringLiteral("fido hier, Fido dort"));
  Form(true, QStringLiteral("zzz"), QStringLiteral("y"));
  Click(search.Dialog(), QStringLiteral("BtReplaceAll"));
  EXPECT_EQ(Child<QLabel>(search.Dialog(), QStringLiteral("LbNote"))->text(), QStringLiteral("0 Stellen ersetzt"));
  EXPECT_TRUE(questions.isEmpty());
  // The modes show and hide the replacement.
  search.Show(false);
  EXPECT_EQ(search.Dialog()->windowTitle(), QStringLiteral("Suchen"));
  EXPECT_TRUE(Child<QPushButton>(search.Dialog(), QStringLiteral("BtReplaceAll"))->isHidden());
  search.Show(true);
  EXPECT_EQ(search.Dialog()->windowTitle(), QStringLiteral("Suchen und Ersetzen"));
}

class TRecordingNotifier : public TUserNotifier {
public:
  void ShowInfo(const std::u16string& text) override { Infos << QString::fromStdU16String(text); }
  bool AskYesNo(const std::u16string& text) override {
    Questions << QString::fromStdU16String(text);
    return true;
  }
  QStringList Infos, Questions;
};

std::unique_ptr<TMail> Stored(uint8_t charset, const std::u16string& from, const std::u16string& subject,
                              const std::u16string& text, int serial) {
  auto mail = std::make_unique<TMail>(
      StoredBytes("\x01MSGID: 2:240/1 " + std::to_string(serial) + "\r\x01" "CHRS: " + CharsetName(charset) + "\r" +
                      EncodeCharset(text, charset),
                  "01 Jan 24  12:00:00", "All", EncodeCharset(from, charset), EncodeCharset(subject, charset)),
      TMailHeader{});
  mail->ParseIds();
  mail->RefreshNames();
  return mail;
}

// ECHO (three messages, one in CP866), a separator, RU (one in UTF-8) and
// NETMAIL (one), shown in the main window.
class MainWindowSearchTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    areas.SetDirectory(dir.Path());
    TArea* echo = areas.AddAreaSilently("ECHO", "ECHO", AreaType::Echomail, -1);
    areas.AddSeparator();
    TArea* ru = areas.AddAreaSilently("RU", "RU", AreaType::Echomail, -1);
    echo->AddMessage(Stored(meLatin1, u"Ann", u"Alpha", u"Über den Zaun", 1));
    echo->AddMessage(Stored(meCP866, u"Иван", u"Beta", u"журнал am Zaun", 2));
    echo->AddMessage(Stored(meLatin1, u"Cid", u"Gamma", u"nichts", 3));
    ASSERT_TRUE(echo->Flush(false));
    ru->AddMessage(Stored(meUTF8, u"Ольга", u"Delta", u"ЖУРНАЛ", 4));
    ASSERT_TRUE(ru->Flush(false));
    TArea* netmail = areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
    netmail->AddMessage(Stored(meLatin1, u"Bernd Boss", u"Epsilon", u"Journal der Woche", 5));
    ASSERT_TRUE(netmail->Flush(false));
    window = std::make_unique<TMessageListWindow>(areas, uplinks, textGroups, charsets, registry, settings);
    window->SetNotifier(&notifier);
    window->SelectArea(echo);
    window->show();
  }
  void TearDown() override { window.reset(); }

  // Runs the assistant's search for `text` in the checked areas to its end.
  TSearchAssistent& SearchFor(const QString& text, const std::vector<std::string>& areaNames) {
    window->Search().ShowAssistant(areaNames);
    TSearchAssistent& assistant = window->Search().Assistant();
    Type(&assistant, QStringLiteral("EdText"), text);
    Click(&assistant, QStringLiteral("BtSearch"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !assistant.Searching(); }, 10000));
    return assistant;
  }

  TTempDir dir;
  TAreaList areas;
  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  TRecordingNotifier notifier;
  std::unique_ptr<TMessageListWindow> window;
};

TEST_F(MainWindowSearchTest, TheAssistantListsHitsThatOpenTheirMessages) {
  QAction* command = window->Action(TMainCommand::AcSearchMsg);
  ASSERT_TRUE(command->isEnabled());
  command->trigger();
  TSearchAssistent& assistant = window->Search().Assistant();
  EXPECT_TRUE(assistant.isVisible());
  // The current area is checked; the separator is not listed.
  QListWidget* list = assistant.AreaList();
  ASSERT_EQ(list->count(), areas.Count() - 1);
  for (int i = 0; i < list->count(); ++i)
    EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, list->item(i)->text() == QStringLiteral("ECHO"));

  SearchFor(QStringLiteral("Журнал"), {"ECHO", "RU"});
  auto* results = Child<QTreeWidget>(&assistant, QStringLiteral("LvResults"));
  ASSERT_EQ(results->topLevelItemCount(), 2);
  EXPECT_EQ(results->topLevelItem(0)->text(2), QStringLiteral("Иван"));
  EXPECT_EQ(results->topLevelItem(1)->text(0), QStringLiteral("RU"));
  EXPECT_EQ(Child<QLabel>(&assistant, QStringLiteral("LbProgress"))->text(), QStringLiteral("Suche beendet - 2 Treffer"));
  EXPECT_TRUE(Child<QPushButton>(&assistant, QStringLiteral("BtNewSearch"))->isVisible());

  // Activating a hit shows its message, in its area.
  results->setCurrentItem(results->topLevelItem(1));
  emit results->itemActivated(results->topLevelItem(1), 0);
  EXPECT_EQ(window->CurrentArea(), areas.FindByName("RU"));
  EXPECT_EQ(window->CurrentIndex(), 0);
  results->setCurrentItem(results->topLevelItem(0));
  emit results->itemActivated(results->topLevelItem(0), 0);
  EXPECT_EQ(window->CurrentArea(), areas.FindByName("ECHO"));
  EXPECT_EQ(window->CurrentIndex(), 1);
}

// The criteria stay beside the hits, one bar shows the progress, folders
// and hits name an area as the folder tree does, the columns fit their
// texts, and the window is not kept above the main window.
TEST_F(MainWindowSearchTest, TheAssistantShowsCriteriaBesideHitsInTheFolderTreesNames) {
  TSearchAssistent& assistant = SearchFor(QStringLiteral("journal"), {"NETMAIL", "RU"});
  const QString netmail = window->AreaDisplayName(areas.FindByName("NETMAIL"));
  ASSERT_NE(netmail, QStringLiteral("NETMAIL"));
  QStringList folders;
  for (int i = 0; i < assistant.AreaList()->count(); ++i) folders << assistant.AreaList()->item(i)->text();
  EXPECT_TRUE(folders.contains(netmail)) << folders.join(u',').toStdString();
  EXPECT_FALSE(folders.contains(QStringLiteral("NETMAIL")));

  auto* results = Child<QTreeWidget>(&assistant, QStringLiteral("LvResults"));
  ASSERT_EQ(results->topLevelItemCount(), 1);
  EXPECT_EQ(results->topLevelItem(0)->text(0), netmail);
  for (int column = 0; column < 4; ++column)
    EXPECT_GE(results->columnWidth(column), results->header()->sectionSizeHint(column)) << column;
  const QFontMetrics metrics(results->font());
  EXPECT_GE(results->columnWidth(1), metrics.horizontalAdvance(results->topLevelItem(0)->text(1))) << "date";

  EXPECT_TRUE(assistant.TextField(3)->isVisible()) << "the criteria beside the hits";
  EXPECT_TRUE(results->isVisible());
  const QList<QProgressBar*> bars = assistant.findChildren<QProgressBar*>();
  ASSERT_EQ(bars.size(), 1);
  EXPECT_EQ(bars[0]->value(), bars[0]->maximum());

  EXPECT_FALSE(assistant.windowFlags() & Qt::WindowStaysOnTopHint);
  ASSERT_NE(assistant.windowHandle(), nullptr);
  EXPECT_EQ(assistant.windowHandle()->transientParent(), nullptr);

  // A new search clears the hits and keeps the criteria.
  Click(&assistant, QStringLiteral("BtNewSearch"));
  EXPECT_EQ(results->topLevelItemCount(), 0);
  EXPECT_EQ(assistant.TextField(3)->text(), QStringLiteral("journal"));
}

TEST_F(MainWindowSearchTest, AHitWhoseMessageWentSaysSoAndOneThatMovedIsFound) {
  TSearchAssistent& assistant = SearchFor(QStringLiteral("zaun"), {"ECHO"});
  ASSERT_EQ(assistant.Hits().size(), 2u);
  const TSearchHit alpha = assistant.Hits()[0], beta = assistant.Hits()[1];
  TArea* echo = areas.FindByName("ECHO");
  {
    TOpenArea open(*echo);
    TAreaLockGuard lock(*echo, true);
    echo->MarkDeleted(0);
    echo->Purge();
  }
  window->RefreshMessageList();
  window->Search().OpenHit(alpha);
  ASSERT_EQ(notifier.Infos.size(), 1);
  EXPECT_EQ(notifier.Infos[0], QStringLiteral("Die Nachricht \"Alpha\" ist nicht mehr in der Area ECHO."));
  window->Search().OpenHit(beta);
  EXPECT_EQ(window->CurrentIndex(), 0) << "Beta moved up to index 0";
  EXPECT_NE(static_cast<QTextBrowser*>(window->ReadingView())->toPlainText().indexOf(QStringLiteral("журнал")), -1);
}

TEST_F(MainWindowSearchTest, FindInTheMessageShownRemembersTheTextForContinue) {
  window->GotoMessage(1);
  auto* reading = static_cast<QTextBrowser*>(window->ReadingView());
  QAction* again = window->Action(TMainCommand::AcContinueSearch);
  ASSERT_TRUE(again->isEnabled());
  again->trigger();  // nothing searched yet: the dialog opens
  TSARForm* dialog = window->Search().FindDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(Child<QPushButton>(dialog, QStringLiteral("BtReplace"))->isHidden());
  dialog->SetSearchText(QStringLiteral("ЖУРНАЛ"));
  Click(dialog, QStringLiteral("BtFindNext"));
  EXPECT_EQ(reading->textCursor().selectedText(), QStringLiteral("журнал"));
  dialog->hide();
  const int first = reading->textCursor().selectionStart();
  again->trigger();  // the end: the question, answered yes, starts at the top again
  EXPECT_EQ(notifier.Questions.size(), 1);
  EXPECT_EQ(reading->textCursor().selectionStart(), first);
  window->Action(TMainCommand::AcSearchInMsg)->trigger();
  EXPECT_EQ(dialog->SearchText(), QStringLiteral("ЖУРНАЛ"));
}
}  // namespace

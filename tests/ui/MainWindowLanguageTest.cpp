// The main window and its parts in another language: the window, the folder
// tree, the reading pane, the dates and the message boxes follow a change
// of the current language and show their built-in German texts exactly
// again when it is undone; the language menu loads the files it lists.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <fstream>

#include "QtApp.h"
#include "TempDir.h"
#include "areamgr/LinkList.h"
#include "core/Language.h"
#include "core/Settings.h"
#include "core/UserNotifier.h"
#include "core/WinRegistry.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "ui/common/BoxNotifier.h"
#include "ui/common/FormLangRes.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/ListDates.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageListWindow.h"
#include "ui/main/ReadingView.h"
#include "ui/main/ReadingViewFields.h"

namespace {

// Covers only some keys of each section, so anything missing must fall back to the built-in text,
// as several tests check.
const char* const English =
    "[TMessageListWindow]\n"
    "MnFile_Caption=&File\n"
    "MnLanguage_Caption=&Language\n"
    "AcNewMail_Caption=&Message\n"
    "Lv_List_From=From\n"
    "Msg_Messages=messages\n"
    "Msg_Unread=unread\n"
    "Msg_ToSysop=to you\n"
    "Sort_Written=date written\n"
    "MSG_SortedBy=sorted by %s\n"
    "Caption_Folders=Folders\n"
    "Msg_NoArea=No area chosen\n"
    "DATETIME_Today='Today, 'hh:mm\n"
    "DATETIME_General=dddd dd.mm.yyyy\n"
    "LongDayNames6=Friday\n"
    "[TReadingView]\n"
    "MSG_From=From:\n"
    "MSG_UnknownDate=(unknown)\n"
    "[TFolderTreeView]\n"
    "Lv_Name=Folder\n"
    "AcAddFolder_Caption=New folder ...\n"
    "MSG_FidonetFolder=Fidonet folders\n"
    "MSG_Badmail=Unassigned\n"
    "MSG_NewFolder=New folder\n"
    "[TBoxNotifier]\n"
    "MSG_BtnYes=&Yes\n"
    "MSG_BtnNo=&No\n";

// Parses the text into the shared form that SwitchLanguage and SetCurrentLanguage take.
std::shared_ptr<TLangFile> Language(const char* text) { return std::make_shared<TLangFile>(TLangFile::Parse(text)); }

// Every test leaves the built-in language current.
class TBuiltInAfterwards : public ::testing::Test {
protected:
  void SetUp() override { TestApp(); }
  // Switching back to the built-in language keeps one test's language from reaching the next.
  void TearDown() override { SwitchLanguage(nullptr); }
};

// A window over ECHO with two read messages, one of them shown.
class MainWindowLanguage : public TBuiltInAfterwards {
protected:
  // Both messages are flushed and closed again, so the window opens the area on its own.
  void SetUp() override {
    TBuiltInAfterwards::SetUp();
    areas.SetDirectory(dir.Path());
    TArea* echo = areas.AddAreaSilently("ECHO", "ECHO", AreaType::Echomail, -1);
    echo->Open();
    for (const char* subject : {"Alpha", "Beta"}) {
      auto mail = std::make_unique<TMail>(StoredBytes("Text\r", "01 Jan 24  12:00:00", "All", "Ann", subject),
                                          TMailHeader{});
      mail->RefreshNames();
      echo->AddMessage(std::move(mail));
    }
    ASSERT_TRUE(echo->Flush(false));
    echo->Close();
  }
  // Kept apart from SetUp so a test can set the current language or the settings before the window
  // is built.
  void Open() {
    window = std::make_unique<TMessageListWindow>(areas, uplinks, textGroups, charsets, registry, settings);
    window->SetNotifier(&notifier);
    window->SelectArea(areas.FindByName("ECHO"));
    window->GotoMessage(0);
  }
  void TearDown() override {
    // The window goes before the language switches back, so it is not retranslated while being
    // torn down.
    window.reset();
    TBuiltInAfterwards::TearDown();
  }

  // The texts the test watches, in one list so they compare at once.
  QStringList Shown() const {
    // Eleven texts in a fixed order: file and language menu titles, the new-mail action, the From
    // column, the status line, the sort button and its first entry, the tab holding the folder
    // tree (the tree's grandparent), the tree's header, its add-folder action, and the first field
    // label on the second line of the reading pane's header.
    auto* tree = window->FolderTree()->findChild<QAction*>("AcAddFolder");
    return {window->findChild<QMenu*>("MnFile")->title(),
            window->findChild<QMenu*>("MnLanguage")->title(),
            window->Action(TMainCommand::AcNewMail)->text(),
            window->MessageList()->model()->headerData(TMessageListModel::ColFrom, Qt::Horizontal).toString(),
            window->StatusText(),
            window->findChild<QToolButton*>("BtnSort")->text(),
            window->findChild<QMenu*>("MnSort")->actions().first()->text(),
            qobject_cast<QTabWidget*>(window->FolderTree()->parentWidget()->parentWidget())->tabText(0),
            static_cast<QTreeView*>(window->FolderTree())->model()->headerData(0, Qt::Horizontal).toString(),
            tree->text(),
            static_cast<TReadingView*>(window->ReadingView())->HeaderView()->toPlainText().section('\n', 1, 1).section('\t', 0, 0)};
  }

  TTempDir dir;
  TAreaList areas;
  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  TUserNotifier notifier;
  std::unique_ptr<TMessageListWindow> window;
};

TEST_F(MainWindowLanguage, TextsFollowTheLanguageAndComeBackExactly) {
  Open();
  const QStringList german = Shown();
  EXPECT_EQ(german, (QStringList{"&Datei", "&Sprache", "&Nachricht", "Von", "2 Nachrichten", "sorted by Sendedatum",
                                 "Sendedatum", "Ordner", "Ordner", "Neuer Gliederungsordner ...", "Von:"}));

  SwitchLanguage(Language(English));
  EXPECT_EQ(Shown(), (QStringList{"&File", "&Language", "&Message", "From", "2 messages", "sorted by date written",
                                  "date written", "Folders", "Folder", "New folder ...", "From:"}));

  // A language without these keys shows the built-in texts, not the last ones.
  SwitchLanguage(Language("[TMessageListWindow]\nMsg_Unread=ungelesen!\n"));
  EXPECT_EQ(Shown(), german);
  SwitchLanguage(Language(English));
  // Clearing the current language without a switch, then switching to none, must still bring back
  // every German text.
  SetCurrentLanguage(nullptr);
  SwitchLanguage(nullptr);
  EXPECT_EQ(Shown(), german);
}

TEST_F(MainWindowLanguage, ANewWindowSpeaksTheCurrentLanguageWithoutChangingIt) {
  auto english = Language(English);
  // The current language is set before the window exists; building the window must neither replace
  // it nor write settings.Language.
  SetCurrentLanguage(english);
  settings.Language = BuiltInLanguage;
  Open();
  EXPECT_EQ(CurrentLanguage(), english);
  EXPECT_EQ(window->findChild<QMenu*>("MnFile")->title(), "&File");
  EXPECT_EQ(window->StatusText(), "2 messages");
  EXPECT_EQ(settings.Language, BuiltInLanguage);
}

TEST_F(MainWindowLanguage, TheLanguageMenuListsTheFilesAndLoadsTheChosenOne) {
  TTempDir languages;
  // Files follow the lang_<name>.ini pattern, and the menu lists the name part after the built-in
  // "Deutsch".
  std::ofstream(languages.Path() / "lang_English.ini") << English;
  std::ofstream(languages.Path() / "lang_Klingon.ini") << "[TMessageListWindow]\nMnFile_Caption=&nIqHom\n";
  std::filesystem::path kept = LanguageDirectory();
  // The directory is set before Open so the window's menu reads these files; the old one is
  // restored at the end.
  SetLanguageDirectory(languages.Path());
  Open();
  auto* menu = window->findChild<QMenu*>("MnLanguage");
  auto entries = [menu] {
    // The menu fills its entries on aboutToShow, so it is emitted by hand. A trailing "*" marks
    // the checked entry.
    emit menu->aboutToShow();
    QStringList names;
    for (QAction* a : menu->actions()) names << a->text() + (a->isChecked() ? "*" : "");
    return names;
  };
  EXPECT_EQ(entries(), (QStringList{"Deutsch*", "English", "Klingon"}));

  // Entry 1 is English, following the order checked above; choosing it stores the name and
  // retranslates the window.
  menu->actions().at(1)->trigger();
  EXPECT_EQ(settings.Language, "English");
  EXPECT_EQ(window->findChild<QMenu*>("MnFile")->title(), "&File");
  EXPECT_EQ(window->StatusText(), "2 messages");
  EXPECT_EQ(entries(), (QStringList{"Deutsch", "English*", "Klingon"}));

  // The built-in language needs no file.
  menu->actions().at(0)->trigger();
  EXPECT_EQ(settings.Language, "Deutsch");
  EXPECT_EQ(window->findChild<QMenu*>("MnFile")->title(), "&Datei");
  SetLanguageDirectory(kept);
}

// The names the program gives follow the language, also in a layout made
// in another one; a folder the user named keeps its name.
TEST_F(TBuiltInAfterwards, ProgramGivenFolderNamesFollowTheLanguageAndUserNamesStay) {
  TTempDir dir;
  TAreaList areas;
  TLinkList uplinks;
  TUserNotifier notifier;
  areas.SetDirectory(dir.Path());
  areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
  // The model is built without a window. The layout file sits in the temporary directory, so the
  // later model reads what this one saved.
  TFolderTreeModel model(areas, uplinks, dir.Path() / "Folderlayout.xml", notifier);
  model.Load();
  auto name = [&model](const TArea* area) { return model.AreaDisplayName(*area); };
  auto folderOf = [&model](const TArea* area) { return model.IndexOfArea(area).parent().data().toString(); };
  TArea* netmail = areas.FindByName("NETMAIL");
  ASSERT_EQ(folderOf(netmail), "Fidonet Ordner");
  // A user-made folder whose name only starts like a program-given one must keep it across
  // language changes.
  QModelIndex own = model.AddFolder({});
  model.setData(own, "Fidonet Ordner privat");

  SwitchLanguage(Language(English));
  // Retranslate renames only the folders the program named; without it the tree keeps the old
  // texts.
  model.Retranslate();  // what the tree's language resource does on a change
  TArea* bad = areas.AddAreaSilently("BAD", "BAD", AreaType::Badmail, -1);
  // BAD is added after the switch, so Rebuild places it under the folder with its English name.
  model.Rebuild();
  EXPECT_EQ(folderOf(netmail), "Fidonet folders");
  EXPECT_EQ(folderOf(bad), "Fidonet folders");
  EXPECT_EQ(name(bad), "Unassigned");
  EXPECT_EQ(name(netmail), "Netmail");
  EXPECT_EQ(own.data().toString(), "Fidonet Ordner privat");
  EXPECT_EQ(model.AddFolder({}).data().toString(), "New folder");
  EXPECT_EQ(model.headerData(TFolderTreeModel::ColName, Qt::Horizontal).toString(), "Folder");

  SwitchLanguage(nullptr);
  model.Retranslate();
  EXPECT_EQ(folderOf(bad), "Fidonet Ordner");
  EXPECT_EQ(name(bad), "Nicht zuzuordnen");
  EXPECT_EQ(model.headerData(TFolderTreeModel::ColName, Qt::Horizontal).toString(), "Ordner");

  // The saved German layout, read in English: the program's names follow.
  SwitchLanguage(Language(English));
  TFolderTreeModel english(areas, uplinks, dir.Path() / "Folderlayout.xml", notifier);
  english.Load();
  EXPECT_EQ(english.IndexOfArea(bad).parent().data().toString(), "Fidonet folders");
  EXPECT_EQ(english.AreaDisplayName(*bad), "Unassigned");
}

TEST_F(TBuiltInAfterwards, DatesAndTheirDayNamesFollowTheLanguage) {
  constexpr uint32_t Friday = 1710511509;  // 2024-03-15 14:05:09
  SwitchLanguage(Language(English));
  // Equal times use the language's "today" format.
  EXPECT_EQ(RelativeDateText(Friday, Friday, false), u"Today, 14:05");
  // Fifty days later falls back to the general format, with the day name taken from the language.
  EXPECT_EQ(RelativeDateText(Friday, Friday + 50 * 86400, false), u"Friday 15.03.2024");
  // Keys the language lacks keep their built-in texts.
  EXPECT_EQ(RelativeDateText(Friday, Friday + 86400, false), u"Gestern, 14:05 Uhr");
  // With an empty header, the date is unknown and the language's text for it is used.
  EXPECT_EQ(DateField(TMailHeader{}, 60, Friday), u"(unknown)  ");
  SwitchLanguage(nullptr);
  // In German the general format differs in layout as well as in its words.
  EXPECT_EQ(RelativeDateText(Friday, Friday + 50 * 86400, false), u"Fr, 15.03.2024 14:05 Uhr");
  EXPECT_EQ(DateField(TMailHeader{}, 60, Friday), u"(unbekannt)  ");
}

TEST_F(TBuiltInAfterwards, MessageBoxButtonsAreLabelledInTheLanguage) {
  // Plays the user: notes the buttons of the box that comes up and says no.
  QStringList buttons;
  // Every 10 ms it answers the box that is up: it notes all its buttons, then clicks No if there
  // is one, otherwise OK. Ticks with no message box do nothing.
  QTimer user;
  user.callOnTimeout([&buttons] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    (box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok))->click();
  });
  user.start(10);
  TBoxNotifier boxes(nullptr);
  // False because the timer answers No.
  EXPECT_FALSE(boxes.AskYesNo(u"Wirklich?"));
  boxes.ShowInfo(u"Fertig");
  // Sorted so the order of the buttons on the boxes does not matter; the list holds the buttons of
  // both boxes.
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{"&Ja", "&Nein", "OK"}));

  buttons.clear();
  SwitchLanguage(Language(English));
  EXPECT_FALSE(boxes.AskYesNo(u"Really?"));
  buttons.sort();
  // Only the yes/no box is asked again here, and its buttons now come from the English file.
  EXPECT_EQ(buttons, (QStringList{"&No", "&Yes"}));
}

}  // namespace

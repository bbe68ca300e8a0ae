// The main window's area and configuration commands: "Neuer
// Nachrichtenordner ..." through the add-area assistant of the run,
// "Nachrichtenordner löschen" (through the kill-area assistant, the area
// shown given up first), "Optionen ..."
// and the early saving of the configuration.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "AssistantTestSupport.h"
#include "core/AtomicFile.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "ui/areamgr/AddAreaAssistant.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/FolderTreeView.h"
#include "ui/main/MessageListWindow.h"

namespace {
// Collects each reported text in call order instead of showing it, so a test can read what the
// window told the user; neither list is ever cleared.
class TRecordingNotifier : public TUserNotifier {
public:
  void ShowError(const std::u16string& text) override { Errors.push_back(QString::fromStdU16String(text)); }
  void ShowInfo(const std::u16string& text) override { Infos.push_back(QString::fromStdU16String(text)); }
  QStringList Errors, Infos;
};

// Runs `drive` on the modal window the next command opens.
void WhenModal(std::function<void(QWidget*)> drive) {
  // The zero timer fires only once an event loop runs, which is the modal loop of the command
  // triggered next. So WhenModal must come before the trigger, and the trigger returns only after
  // `drive` has closed the window. QTRY_VERIFY polls until a modal widget exists before handing it
  // over.
  QTimer::singleShot(0, [drive] {
    QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
    drive(QApplication::activeModalWidget());
  });
}

// Builds the main window over the base fixture's areas, links and settings, with a settings window
// and a save hook of its own.
class MainWindowAreaCommands : public TWindowTest<TAssistantSubject> {
protected:
  void SetUp() override {
    TWindowTest::SetUp();
    settingsWindow = std::make_unique<QWidget>();
    // The window is made only after the base SetUp, since it is built on the objects that SetUp
    // prepares.
    window = std::make_unique<TMessageListWindow>(areas, links, textGroups, charsets, registry, settings);
    window->SetNotifier(&notifier);
    // The save hook only counts, so a test can check how often the configuration was written; 0
    // means never.
    window->SetConfigurationHooks({.SettingsWindow = settingsWindow.get(), .SaveConfiguration = [this] { ++saved; }});
    window->show();
  }
  void TearDown() override {
    // The window goes first because it holds the settings window through its hooks, and both go
    // before the base fixture tears down what the window was built on.
    window.reset();
    settingsWindow.reset();
    TWindowTest::TearDown();
  }
  // Chooses the areas in the folder tree as the user does.
  void ChooseInTree(std::initializer_list<TArea*> chosen) {
    // Assumes FolderTree() returns the TFolderTreeView; the cast is not checked.
    auto* tree = static_cast<TFolderTreeView*>(window->FolderTree());
    // Clearing first leaves only the given areas chosen; an empty list leaves none chosen.
    tree->selectionModel()->clearSelection();
    for (TArea* area : chosen)
      tree->selectionModel()->select(tree->FolderModel().IndexOfArea(area),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TRecordingNotifier notifier;
  std::unique_ptr<QWidget> settingsWindow;
  // Incremented by the SaveConfiguration hook set up in SetUp.
  int saved = 0;
  std::unique_ptr<TMessageListWindow> window;
};
}  // namespace

TEST_F(MainWindowAreaCommands, NewFolderShowsTheAssistantOfTheRunAndANewAreaIsSaved) {
  QAction* newFolder = window->Action(TMainCommand::AcNewFolder);
  ASSERT_TRUE(newFolder->isEnabled());
  newFolder->trigger();
  TAddAreaAssistant* assistant = window->AddAreaAssistant();
  ASSERT_TRUE(assistant->isVisible());
  EXPECT_EQ(PageShown(assistant), QStringLiteral("Intro"));
  Next(assistant);
  Type(assistant, "AreaName", QStringLiteral("NEW.ECHO"));
  // From the name page, three steps reach the "Done" page, and reaching it has already added and
  // saved the area.
  for (int i = 0; i < 3; ++i) Next(assistant);
  EXPECT_EQ(PageShown(assistant), QStringLiteral("Done"));
  TArea* added = areas.FindByName("NEW.ECHO");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(saved, 1);
  // The folder tree shows the new area without any refresh by the test.
  EXPECT_TRUE(static_cast<TFolderTreeView*>(window->FolderTree())->FolderModel().IndexOfArea(added).isValid());
  Click(assistant, "BtnClose");
  // The same window again, on its first page.
  newFolder->trigger();
  // The assistant object is kept and reused; triggering again restarts it on "Intro" rather than
  // on "Done".
  EXPECT_EQ(window->AddAreaAssistant(), assistant);
  EXPECT_EQ(PageShown(assistant), QStringLiteral("Intro"));
}

TEST_F(MainWindowAreaCommands, DeletingAreasOffersTheDeletableOnesAndGivesUpTheAreaShown) {
  // FIDO.GER is the area shown, so deleting it must move the window to another area.
  window->SelectArea(fido);
  ChooseInTree({fido, areas.FindByName("NETMAIL")});
  QAction* remove = window->Action(TMainCommand::AcAreaDelete);
  ASSERT_TRUE(remove->isEnabled());
  QStringList listed;
  // `listed` is captured by reference; this is fine only because the trigger below blocks until
  // `drive` has finished.
  WhenModal([&listed](QWidget* assistant) {
    Next(assistant);
    auto* names = Child<QListWidget>(assistant, "Names");
    for (int i = 0; i < names->count(); ++i) listed << names->item(i)->text();
    Next(assistant);
    Click(assistant, "BtnClose");
  });
  remove->trigger();
  EXPECT_EQ(listed, QStringList{QStringLiteral("FIDO.GER")});  // NETMAIL is never offered
  EXPECT_EQ(areas.FindByName("FIDO.GER"), nullptr);
  // After the shown area is deleted, NETMAIL becomes the current area.
  EXPECT_EQ(window->CurrentArea(), areas.FindByName("NETMAIL"));
  EXPECT_EQ(saved, 1);
}

TEST_F(MainWindowAreaCommands, CancelledDeletionKeepsTheAreasAndSavesNothing) {
  ChooseInTree({fido});
  // Cancelling on the first page must neither delete anything nor call the save hook.
  WhenModal([](QWidget* assistant) { Click(assistant, "BtnCancel"); });
  window->Action(TMainCommand::AcAreaDelete)->trigger();
  EXPECT_NE(areas.FindByName("FIDO.GER"), nullptr);
  EXPECT_EQ(saved, 0);
}

TEST_F(MainWindowAreaCommands, OptionsShowTheSettingsWindowOnceItIsKnown) {
  QAction* options = window->Action(TMainCommand::AcOptions);
  ASSERT_TRUE(options->isEnabled());
  options->trigger();
  EXPECT_TRUE(settingsWindow->isVisible());
  // Empty hooks leave no settings window, so Options turns disabled.
  window->SetConfigurationHooks({});
  EXPECT_FALSE(options->isEnabled());
}

TEST_F(MainWindowAreaCommands, AFailedEarlySaveIsToldAndTheProgramGoesOn) {
  // The throwing hook makes SaveConfiguration catch the error and pass it to the notifier exactly
  // once, keeping its message text, instead of letting it escape.
  window->SetConfigurationHooks({.SaveConfiguration = [] { throw EIoError("write", "config", "disk full"); }});
  window->SaveConfiguration();
  ASSERT_EQ(notifier.Errors.size(), 1);
  EXPECT_TRUE(notifier.Errors[0].contains(QStringLiteral("disk full")));
}

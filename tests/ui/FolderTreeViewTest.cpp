// The folder tree pane: command states, the delete question, choosing an
// area with the mouse or Enter, and renaming in place.
#include "ui/main/FolderTreeView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "QtApp.h"
#include "areamgr/LinkList.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/AreaList.h"
#include "ui/main/FolderTreeModel.h"

namespace {

// Notifier stub that records the text of each yes/no question and returns a preset answer. The
// answer starts as false, so a test first sees a refusal and can then set Answer to true.
class TAnswering : public TUserNotifier {
public:
  bool AskYesNo(const std::u16string& text) override {
    Questions.push_back(QString::fromStdU16String(text));
    return Answer;
  }
  QStringList Questions;
  bool Answer = false;
};

// Declared as the fixture's first member, so the Qt application exists before the temporary
// directory, the lists and the view are built, because members are constructed in declaration
// order.
struct TAppReady {
  TAppReady() { TestApp(); }
};

class FolderTreeView : public ::testing::Test {
protected:
  // Two areas are added with uplink -1: a netmail area and an internal one. The view is resized
  // and shown so that visualRect and the simulated mouse clicks land on real row positions.
  FolderTreeView() {
    areas.SetDirectory(dir.path().toStdString());
    areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
    areas.AddAreaSilently("NOTES", "NOTES", AreaType::Internal, -1);
    view = std::make_unique<TFolderTreeView>(areas, uplinks, Layout(), notifier);
    view->resize(400, 300);
    view->show();
  }
  // The layout file lives in a directory that is new for each test, so no layout from an earlier
  // run is read.
  std::filesystem::path Layout() const { return dir.path().toStdString() + "/Folderlayout.xml"; }
  // Searches the whole tree (MatchRecursive), starting at the first top-level row, for the first
  // node whose display text equals name exactly. value(0) yields an invalid index when nothing
  // matches, which the tests use to check that a node is gone.
  QModelIndex Index(const char* name) const {
    QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, QString(name), 1,
                                                 Qt::MatchRecursive | Qt::MatchExactly);
    return found.value(0);
  }

  TAppReady app;
  QTemporaryDir dir;
  TAreaList areas;
  TLinkList uplinks;
  TAnswering notifier;
  std::unique_ptr<TFolderTreeView> view;
};

// With neither a current index nor a selection, rename and delete are off. The area node NOTES can
// be renamed but not sorted, and the folder "Eigene Ordner" can be sorted and deleted. Once
// "Fidonet Ordner" is also selected, delete is off again.
TEST_F(FolderTreeView, CommandsFollowFocusAndSelection) {
  view->selectionModel()->clear();
  view->setCurrentIndex(QModelIndex());
  EXPECT_FALSE(view->RenameAction()->isEnabled());
  EXPECT_FALSE(view->DeleteFolderAction()->isEnabled());
  view->setCurrentIndex(Index("NOTES"));
  EXPECT_TRUE(view->RenameAction()->isEnabled());
  EXPECT_FALSE(view->SortAction()->isEnabled());
  view->setCurrentIndex(Index("Eigene Ordner"));
  EXPECT_TRUE(view->SortAction()->isEnabled());
  EXPECT_TRUE(view->DeleteFolderAction()->isEnabled());
  view->selectionModel()->select(Index("Fidonet Ordner"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_FALSE(view->DeleteFolderAction()->isEnabled());
}

// The first DeleteFolder meets the default "no": the question is asked once and the folder stays.
// After the answer becomes yes the folder is gone and NOTES has become a top-level node (its
// parent index is invalid), so the children are moved up rather than removed. No area is left
// selected.
TEST_F(FolderTreeView, DeletingAsksWithTheFolderNameAndKeepsTheChildren) {
  view->setCurrentIndex(Index("Eigene Ordner"));
  view->DeleteFolder();
  ASSERT_EQ(notifier.Questions.size(), 1);
  EXPECT_EQ(notifier.Questions[0], QString::fromUtf8("Wollen Sie den Ordner \"Eigene Ordner\" wirklich endgültig "
                                                     "Löchen ?\nEventuell vorhanden Unterordner bleiben dabei erhalten"));
  EXPECT_TRUE(Index("Eigene Ordner").isValid());
  notifier.Answer = true;
  view->DeleteFolder();
  EXPECT_FALSE(Index("Eigene Ordner").isValid());
  EXPECT_FALSE(Index("NOTES").parent().isValid());
  EXPECT_EQ(view->SelectedAreas(), std::vector<TArea*>{});
}

// scrollTo brings the row into the viewport so that its visualRect centre is clickable. A click on
// an area emits AreaChosen once and selects it. A click on a folder emits nothing, so the count
// stays 1. Return on the focused NETMAIL node is the second emission.
TEST_F(FolderTreeView, ClickOrEnterOnAnAreaChoosesIt) {
  QSignalSpy chosen(view.get(), &TFolderTreeView::AreaChosen);
  QModelIndex notes = Index("NOTES");
  view->scrollTo(notes);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(notes).center());
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen[0][0].value<TArea*>(), areas.FindByName("NOTES"));
  EXPECT_EQ(view->SelectedAreas(), std::vector<TArea*>{areas.FindByName("NOTES")});

  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(Index("Eigene Ordner")).center());
  EXPECT_EQ(chosen.count(), 1);
  view->FocusArea(areas.FindByName("NETMAIL"));
  QTest::keyClick(view.get(), Qt::Key_Return);
  ASSERT_EQ(chosen.count(), 2);
  EXPECT_EQ(chosen[1][0].value<TArea*>(), areas.FindByName("NETMAIL"));
}

// AddFolder puts the new folder under the current one and opens an in-place editor holding "Neuer
// Ordner". Renaming an area node changes only the name shown in the tree and emits AreaRenamed;
// the area's own Name stays "NOTES".
TEST_F(FolderTreeView, AddedFolderIsRenamedInPlaceAndTheCaptionNameFollows) {
  view->setCurrentIndex(Index("Eigene Ordner"));
  view->AddFolder();
  auto* editor = view->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "Neuer Ordner");
  editor->setText("Projekte");
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits through a queued call and frees the editor later.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Index("Projekte").isValid());
  EXPECT_EQ(Index("Projekte").parent(), Index("Eigene Ordner"));

  QSignalSpy renamed(view.get(), &TFolderTreeView::AreaRenamed);
  view->FocusArea(areas.FindByName("NOTES"));
  view->RenameNode();
  // The first editor was freed by the deferred delete above, so findChild now finds the editor for
  // NOTES and not the stale one.
  editor = view->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("Notizen");
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits through a queued call and frees the editor later.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view->DisplayName(areas.FindByName("NOTES")), "Notizen");
  ASSERT_EQ(renamed.count(), 1);
  EXPECT_EQ(renamed[0][0].value<TArea*>(), areas.FindByName("NOTES"));
  EXPECT_EQ(areas.FindByName("NOTES")->Name(), "NOTES");
}

}  // namespace

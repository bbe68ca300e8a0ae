#pragma once
// The folder tree pane of the main window over a TFolderTreeModel, with the
// folder commands ("Neuer Gliederungsordner ...", "Umbenennen", "Inhalt
// sortieren", "Gliederungsordner löschen") in its context menu, renaming in
// place, and dragging of nodes and dropping of messages.
//
// A click on an area node or Enter chooses that area (AreaChosen); moving
// to an area node with the keys chooses it once the focus has rested there
// for OpenDelay, so that running down the tree does not open every area on
// the way, unless the selection was widened (Shift, Ctrl) for the area
// commands. The
// commands' enabled states follow the focus and the selection. The tree has
// its own language resource (section "TFolderTreeView", form name
// "FolderTree"): the commands' captions and the column captions follow a
// change of language; folder names are the user's data and stay.
#include <QList>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <vector>

#include "msgbase/storage/Area.h"

class QAction;
class TAreaList;
class TFolderTreeModel;
class TLinkList;
class TUserNotifier;

class TFolderTreeView : public QTreeView {
  Q_OBJECT
public:
  // Creates the model and loads the layout from `layoutFile`. The lists and
  // the notifier (which asks before a folder is deleted) must outlive the view.
  TFolderTreeView(TAreaList& areas, const TLinkList& uplinks, const std::filesystem::path& layoutFile,
                  TUserNotifier& notifier, QWidget* parent = nullptr);

  static constexpr std::chrono::milliseconds OpenDelay{300};

  TFolderTreeModel& FolderModel() const { return *model_; }
  // Where the questions and reports of the tree go from now on.
  void SetNotifier(TUserNotifier& notifier);
  QAction* AddFolderAction() const { return addFolder_; }
  QAction* RenameAction() const { return rename_; }
  QAction* SortAction() const { return sort_; }
  QAction* DeleteFolderAction() const { return deleteFolder_; }

  // RebuildFolderTree: drops nodes of deleted areas, places new areas.
  void Rebuild();
  void RefreshArea(const TArea* area);
  // Makes the area's node current and scrolls to it; this chooses nothing.
  void FocusArea(const TArea* area);
  // The areas of the selected nodes (folders are left out).
  std::vector<TArea*> SelectedAreas() const;
  // Every area of the tree, from top to bottom as the tree shows them
  // (collapsed folders included).
  std::vector<TArea*> AreasInTreeOrder() const;
  QString DisplayName(const TArea* area) const;
  // A width that shows common echo tags (as "Z2.HARDWARE.ANNOUNCE") whole,
  // bold, beside their unread count, in a folder.
  int FittingWidth() const;
  // The area commands offered above the folder commands in the context menu.
  void SetAreaActions(QList<QAction*> actions) { areaActions_ = std::move(actions); }

  // The folder commands.
  void AddFolder();
  void RenameNode();
  void SortFolder();
  // Asks first; the folder's children move to the end of its parent.
  void DeleteFolder();

signals:
  void AreaChosen(TArea* area);
  void SelectionChanged();
  void MessagesDropped(TArea* target, QList<int> indexes, bool copy);
  void AreaRenamed(TArea* area);

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void UpdateActions();
  void Choose(TArea* area);
  // The focus moved to `current`: its area is chosen after OpenDelay.
  void OnCurrentChanged(const QModelIndex& current);
  QModelIndex SingleSelectedFolder() const;

  TFolderTreeModel* model_;
  TUserNotifier* notifier_;
  QList<QAction*> areaActions_;
  QAction* addFolder_;
  QAction* rename_;
  QAction* sort_;
  QAction* deleteFolder_;
  QTimer openTimer_;
  const TArea* chosen_ = nullptr;  // the area last chosen or focused by the owner
  int focusing_ = 0;               // current changes made by FocusArea
};

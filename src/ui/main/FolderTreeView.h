#pragma once
// The folder tree pane of the main window over a TFolderTreeModel, with the
// folder commands ("Neuer Gliederungsordner ...", "Umbenennen", "Inhalt
// sortieren", "Gliederungsordner löschen") in its context menu, renaming in
// place, and dragging of nodes and dropping of messages.
//
// A click on an area node or Enter chooses that area (AreaChosen). The
// commands' enabled states follow the focus and the selection. The tree has
// its own language resource (section "TFolderTreeView", form name
// "FolderTree"): the commands' captions and the column captions follow a
// change of language; folder names are the user's data and stay.
#include <QList>
#include <QTreeView>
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
  // Makes the area's node current and scrolls to it.
  void FocusArea(const TArea* area);
  // The areas of the selected nodes (folders are left out).
  std::vector<TArea*> SelectedAreas() const;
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
  QModelIndex SingleSelectedFolder() const;

  TFolderTreeModel* model_;
  TUserNotifier* notifier_;
  QList<QAction*> areaActions_;
  QAction* addFolder_;
  QAction* rename_;
  QAction* sort_;
  QAction* deleteFolder_;
};

#pragma once
// The folder tree: every area of the area list (separators excepted) as a
// node under user-made folders, two columns (display name, unread counts).
//
// Guarantees:
// - After Load and Rebuild each area has exactly one node, and no node
//   refers to an area that left the list; areas without a place go into the
//   default folders by their kind, echomail grouped by uplink.
// - The layout file is written atomically after every change of the tree
//   (rename, add, sort, delete, drop, placement), so a crash loses nothing.
// - A layout file that cannot be read is renamed aside and reported; it is
//   never overwritten. If it cannot be moved aside, nothing is written for
//   the rest of the run.
// - Nodes move by drag and drop into folders and before or after other
//   nodes (onto an area node: after it), never into themselves. Messages
//   dropped onto an area node are
//   handed on through MessagesDropped.
// - Folders and nodes the program makes (the default folders, "Neuer
//   Ordner") are named in the current language when they are made; from
//   then on their names are data and never change with the language. A
//   default folder is found again under its name in the current language or
//   its built-in name.
#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "msgbase/storage/Area.h"
#include "ui/main/FolderTreeNode.h"

class TAreaList;
class TLinkList;
class TUserNotifier;
class TsmlMsgLangRes;

// The folder tree's message list (section "TFolderTreeView").
const TsmlMsgLangRes& FolderTreeTexts();

class TFolderTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum TColumn { ColName = 0, ColUnread = 1, ColumnCount = 2 };
  static constexpr const char* LayoutFileName = "Folderlayout.xml";
  // Folder tree nodes being dragged: their row paths.
  static QString NodeMimeType() { return QStringLiteral("application/x-harbinet-folder-nodes"); }
  // Messages dragged from the message list: their area indexes, one a line.
  static QString MessageMimeType() { return QStringLiteral("application/x-harbinet-message-indexes"); }

  // The lists must outlive the model. `layoutFile` is the full path of
  // "Folderlayout.xml".
  TFolderTreeModel(TAreaList& areas, const TLinkList& uplinks, std::filesystem::path layoutFile,
                   TUserNotifier& notifier, QObject* parent = nullptr);
  ~TFolderTreeModel() override;

  // Where reports of layout problems go from now on.
  void SetNotifier(TUserNotifier& notifier) { notifier_ = &notifier; }

  // Reads the layout file (missing: empty tree) and places every area.
  void Load();
  // Drops nodes of areas that left the list and places areas without a node.
  void Rebuild();
  // Renames every node that bears a name the program gives (in any shipped
  // language) to that name in the current language; true when one changed.
  bool FollowLanguageNames();
  // Writes the layout file now; false (and reported) when it failed.
  bool Save();

  const TFolderNode& Root() const { return *root_; }
  const TFolderNode* NodeAt(const QModelIndex& index) const;
  TArea* AreaAt(const QModelIndex& index) const;
  bool IsFolder(const QModelIndex& index) const;
  QModelIndex IndexOfArea(const TArea* area) const;
  // The display name of the area's node, else the area's name.
  QString AreaDisplayName(const TArea& area) const;
  // Repaints the area's row (unread counts, fonts, colours).
  void RefreshArea(const TArea* area);
  // Shows the column captions in the current language, and the names the
  // program gave in it too.
  void Retranslate();

  // Adds a folder "Neuer Ordner" (in the current language) as the last child of the folder at `at`
  // (of its parent when `at` is an area, of the root when invalid).
  QModelIndex AddFolder(const QModelIndex& at);
  // Sorts the folder's children by display name, ordinal comparison.
  void SortFolder(const QModelIndex& folder);
  // Moves the folder's children to the end of its parent and removes it.
  void DeleteFolder(const QModelIndex& folder);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

signals:
  // Messages of the current area (their indexes) were dropped onto
  // `target`; `copy` when they are to be copied rather than moved.
  void MessagesDropped(TArea* target, QList<int> indexes, bool copy);
  // The display name of the area's node changed (captions follow it).
  void AreaRenamed(TArea* area);

private:
  TFolderNode* Node(const QModelIndex& index) const;
  QModelIndex IndexOf(const TFolderNode* node, int column = 0) const;
  TFolderNode* InsertNode(TFolderNode* parent, std::unique_ptr<TFolderNode> node, int row = -1);
  void RemoveNode(TFolderNode* node);
  TFolderNode* FindFolder(const QString& name) const;
  // The folder the program names by `key` of the message list, if any.
  TFolderNode* FindNamedFolder(const char* key, const QStringList& args = {}) const;
  // The top-level default folder of `key`, made when missing.
  TFolderNode* DefaultFolder(const char* key);
  TFolderNode* PlacementParent(const TArea& area);
  QString PlacementName(const TArea& area) const;
  bool UplinkUsable(const TArea& area) const;
  std::vector<TFolderNode*> DecodeNodes(const QMimeData* data) const;
  // Where dragged nodes go: into a folder at `row`; dropped onto an area
  // node, right after it.
  std::pair<TFolderNode*, int> NodeDropTarget(const QModelIndex& parent, int row) const;
  bool MoveNodes(std::vector<TFolderNode*> nodes, TFolderNode* target, int row);
  void KeepDamagedLayout(const QString& reason);

  TAreaList& areas_;
  const TLinkList& uplinks_;
  std::filesystem::path layoutFile_;
  // The names FollowLanguageNames gave last, by key and arguments: the
  // language spoken before may have no file.
  QHash<QString, QString> given_;
  TUserNotifier* notifier_;
  std::unique_ptr<TFolderNode> root_;
  QHash<const TArea*, TFolderNode*> nodeOfArea_;
  bool saveBlocked_ = false;
};

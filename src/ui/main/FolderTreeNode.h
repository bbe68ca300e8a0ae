#pragma once
// One node of the folder tree: a folder with children, or an area shown
// under a display name of its own. A node owns its children.
#include <QString>
#include <memory>
#include <vector>

class TArea;

struct TFolderNode {
  enum class TKind { Area = 0, Folder = 1 };

  TFolderNode(TKind kind, QString name, TArea* area = nullptr) : Kind(kind), Name(std::move(name)), Area(area) {}

  TKind Kind;
  QString Name;           // display name
  TArea* Area = nullptr;  // for area nodes
  TFolderNode* Parent = nullptr;
  std::vector<std::unique_ptr<TFolderNode>> Children;

  bool IsFolder() const { return Kind == TKind::Folder; }
  // Position among the parent's children (0 for the root).
  int Row() const;
  // Inserts `child` at `row` (-1 or beyond the end: last) and returns it.
  TFolderNode* Insert(std::unique_ptr<TFolderNode> child, int row = -1);
  std::unique_ptr<TFolderNode> Take(int row);
  // True when `node` is this node or lies below it.
  bool Contains(const TFolderNode* node) const;
};

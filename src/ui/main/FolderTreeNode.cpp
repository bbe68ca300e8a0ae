#include "ui/main/FolderTreeNode.h"

int TFolderNode::Row() const {
  if (!Parent) return 0;
  for (size_t i = 0; i < Parent->Children.size(); ++i)
    if (Parent->Children[i].get() == this) return static_cast<int>(i);
  return 0;
}

TFolderNode* TFolderNode::Insert(std::unique_ptr<TFolderNode> child, int row) {
  child->Parent = this;
  TFolderNode* node = child.get();
  if (row < 0 || row > static_cast<int>(Children.size())) row = static_cast<int>(Children.size());
  Children.insert(Children.begin() + row, std::move(child));
  return node;
}

std::unique_ptr<TFolderNode> TFolderNode::Take(int row) {
  std::unique_ptr<TFolderNode> child = std::move(Children.at(row));
  Children.erase(Children.begin() + row);
  child->Parent = nullptr;
  return child;
}

bool TFolderNode::Contains(const TFolderNode* node) const {
  for (; node; node = node->Parent)
    if (node == this) return true;
  return false;
}

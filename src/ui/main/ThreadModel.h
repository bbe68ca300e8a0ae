#pragma once
// The thread view over an area view: topics and messages as a tree, one
// column. Node numbers of the thread tree are the items' internal ids.
#include <QAbstractItemModel>
#include <span>

class TAreaView;

class TThreadModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum TRole { IndexRole = Qt::UserRole + 1 };  // the area index, -1 for a topic

  TThreadModel(const TAreaView& view, QObject* parent = nullptr);

  // The words of the captions ("an", "ungelesen" in German), from the
  // owner's message list; set before the model is shown.
  void SetTexts(const QString& toWord, const QString& unreadWord);
  void Reset();
  // Repaints the nodes of these area indexes and the given top-level nodes.
  void Changed(std::span<const int> indexes, std::span<const int> topNodes);
  QModelIndex IndexOf(int areaIndex) const;
  QModelIndex NodeIndex(int node) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  const TAreaView& view_;
  QString toWord_;
  QString unreadWord_;
};

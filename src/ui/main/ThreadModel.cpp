#include "ui/main/ThreadModel.h"

#include <QApplication>

#include "msgbase/view/AreaView.h"
#include "ui/main/MessageListStyle.h"

TThreadModel::TThreadModel(const TAreaView& view, QObject* parent) : QAbstractItemModel(parent), view_(view) {}

void TThreadModel::SetTexts(const QString& toWord, const QString& unreadWord) {
  toWord_ = toWord;
  unreadWord_ = unreadWord;
}

void TThreadModel::Reset() {
  beginResetModel();
  endResetModel();
}

QModelIndex TThreadModel::NodeIndex(int node) const {
  if (node < 0 || node >= view_.Threads().NodeCount()) return {};
  return createIndex(view_.Threads().Node(node).Row, 0, static_cast<quintptr>(node));
}

QModelIndex TThreadModel::IndexOf(int areaIndex) const { return NodeIndex(view_.Threads().NodeOf(areaIndex)); }

void TThreadModel::Changed(std::span<const int> indexes, std::span<const int> topNodes) {
  for (int i : indexes) {
    QModelIndex item = IndexOf(i);
    if (item.isValid()) emit dataChanged(item, item);
  }
  for (int node : topNodes) {
    QModelIndex item = NodeIndex(node);
    if (item.isValid()) emit dataChanged(item, item);
  }
}

QModelIndex TThreadModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const TThreadTree& tree = view_.Threads();
  const std::vector<int>& rows = parent.isValid() ? tree.Node(static_cast<int>(parent.internalId())).Children
                                                  : tree.TopLevel();
  if (row >= static_cast<int>(rows.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(rows[static_cast<size_t>(row)]));
}

QModelIndex TThreadModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return NodeIndex(view_.Threads().Node(static_cast<int>(child.internalId())).Parent);
}

int TThreadModel::rowCount(const QModelIndex& parent) const {
  const TThreadTree& tree = view_.Threads();
  if (!parent.isValid()) return static_cast<int>(tree.TopLevel().size());
  if (parent.column() != 0) return 0;
  return static_cast<int>(tree.Node(static_cast<int>(parent.internalId())).Children.size());
}

int TThreadModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TThreadModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TThreadTree& tree = view_.Threads();
  const TThreadNode& node = tree.Node(static_cast<int>(index.internalId()));
  if (node.Index < 0) {
    switch (role) {
      case Qt::DisplayRole:
        return QString::fromStdU16String(TopicCaption(node.Caption, node.Aggregate, unreadWord_.toStdU16String()));
      case Qt::FontRole: {
        QFont font = QApplication::font();
        font.setBold(node.Aggregate.Unread > 0);
        return font;
      }
      case IndexRole: return -1;
      default: return {};
    }
  }
  const TMailHeader& e = view_.Entry(node.Index);
  switch (role) {
    case Qt::DisplayRole:
      if (node.Parent < 0) return QString::fromStdU16String(node.Caption);
      return QString::fromStdU16String(
          MessageCaption(view_.Records(), node.Index, tree.AnswerOf(node.Index), toWord_.toStdU16String()));
    case Qt::DecorationRole: return StatusIcon(e.Status);
    case Qt::FontRole: return RowFont(QApplication::font(), e.Status);
    case Qt::ForegroundRole: {
      QColor color = RowColor(e.Status);
      return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::BackgroundRole: {
      QColor color = RowBackground(e.Status);
      return color.isValid() ? QVariant(color) : QVariant();
    }
    case IndexRole: return node.Index;
    default: return {};
  }
}

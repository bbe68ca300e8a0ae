#include "ui/filereq/FileListModel.h"

#include "msgbase/text/Charset.h"

TFileListModel::TFileListModel(QObject* parent) : QAbstractListModel(parent) {}

void TFileListModel::SetList(TFileList list, uint8_t charset, int tabSize) {
  beginResetModel();
  list_ = std::move(list);
  charset_ = charset;
  tabSize_ = tabSize;
  endResetModel();
}

QString TFileListModel::LineText(int row) const {
  return QString::fromStdU16String(DecodeCharset(list_.Line(static_cast<size_t>(row), tabSize_), charset_));
}

int TFileListModel::rowCount(const QModelIndex& parent) const {
  // A view counts rows in int; the list's line bound keeps it inside.
  return parent.isValid() ? 0 : static_cast<int>(list_.Lines());
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  return LineText(index.row());
}

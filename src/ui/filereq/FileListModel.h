#pragma once
// A file list as a list model: each row one line, read from the list only
// when a view asks for it, so a list of a million lines costs the view
// nothing until it is scrolled there. Lines are decoded from the list's
// character set.
#include <QAbstractListModel>

#include "filereq/FileList.h"

class TFileListModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit TFileListModel(QObject* parent = nullptr);

  // Shows `list` (which the model keeps) in the character set `charset`.
  void SetList(TFileList list, uint8_t charset, int tabSize);
  const TFileList& List() const { return list_; }
  int TabSize() const { return tabSize_; }
  uint8_t Charset() const { return charset_; }
  QString LineText(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  TFileList list_;
  uint8_t charset_ = 0;
  int tabSize_ = 8;
};

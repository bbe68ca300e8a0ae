#pragma once
// The flat message list over an area view: one row per display-list entry,
// texts read from the index entries of visible rows only.
#include <QAbstractTableModel>
#include <span>

class TAreaView;

class TMessageListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // The address columns come last so that the stored column layouts and the
  // sort keys of the earlier ones keep their numbers.
  enum TColumn {
    ColStatus, ColFrom, ColTo, ColSubject, ColWritten, ColArrived, ColSize, ColCharset, ColFromAddr, ColToAddr, ColCount
  };
  enum TRole {
    IndexRole = Qt::UserRole + 1,  // the area index of the row
    StatusRole,                    // the status word
    CompactAddressRole,            // first line of the compact row
    CompactDateRole,               // its right-aligned date
  };

  TMessageListModel(const TAreaView& view, QObject* parent = nullptr);

  // "%s to %s" of the compact rows and the area type they depend on.
  void SetCompactTexts(const QString& addressPattern, uint8_t areaType);
  void SetHeaderTexts(const QStringList& captions);

  void Reset();
  // Repaints the rows of these area indexes.
  void IndexesChanged(std::span<const int> indexes);
  QModelIndex IndexOf(int areaIndex, int column = ColFrom) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

  // The mime type of dragged messages: the area indexes as text lines.
  static QString MimeType() { return QStringLiteral("application/x-harbinet-message-indexes"); }

private:
  QString CompactAddress(int areaIndex) const;

  const TAreaView& view_;
  QStringList captions_;
  QString addressPattern_ = QStringLiteral("%1 to %2");
  uint8_t areaType_ = 0;
};

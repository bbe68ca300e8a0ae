#include "ui/main/MessageListModel.h"

#include <QApplication>
#include <QMimeData>
#include <ctime>

#include "core/FidoAddr.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/text/Charset.h"
#include "msgbase/view/AreaView.h"
#include "msgbase/view/HeaderText.h"
#include "ui/main/ListDates.h"
#include "ui/main/MessageListStyle.h"

namespace {
QString Text(const std::u16string& s) { return QString::fromStdU16String(s); }

QString AddressText(const TFidoAddr& address) {
  return address == TFidoAddr{} ? QString() : QString::fromStdString(AddrToStr(address));
}

uint32_t NowLocalSeconds() { return LocalSeconds(static_cast<uint32_t>(std::time(nullptr)), true); }
}  // namespace

TMessageListModel::TMessageListModel(const TAreaView& view, QObject* parent)
    : QAbstractTableModel(parent), view_(view) {}

void TMessageListModel::SetCompactTexts(const QString& addressPattern, uint8_t areaType) {
  addressPattern_ = addressPattern;
  areaType_ = areaType;
}

void TMessageListModel::SetHeaderTexts(const QStringList& captions) {
  captions_ = captions;
  emit headerDataChanged(Qt::Horizontal, 0, ColCount - 1);
}

void TMessageListModel::Reset() {
  beginResetModel();
  endResetModel();
}

void TMessageListModel::IndexesChanged(std::span<const int> indexes) {
  for (int i : indexes) {
    int row = view_.List().RowOf(i);
    if (row >= 0) emit dataChanged(index(row, 0), index(row, ColCount - 1));
  }
}

QModelIndex TMessageListModel::IndexOf(int areaIndex, int column) const {
  int row = view_.List().RowOf(areaIndex);
  return row < 0 ? QModelIndex() : index(row, column);
}

int TMessageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : view_.List().Count();
}

int TMessageListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColCount; }

QString TMessageListModel::CompactAddress(int areaIndex) const {
  const TMailHeader& e = view_.Entry(areaIndex);
  QString from = Text(FromText(e)), to = Text(ToText(e));
  if (areaType_ == AreaType::Report) return from;
  if (areaType_ == AreaType::Netmail) return e.Has(MailStatus::Own) ? to : from;
  return addressPattern_.arg(from, to);
}

QVariant TMessageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  int areaIndex = view_.List().IndexAt(index.row());
  if (areaIndex < 0) return {};
  const TMailHeader& e = view_.Entry(areaIndex);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      switch (index.column()) {
        case ColFrom: return Text(FromText(e));
        case ColTo: return Text(ToText(e));
        case ColSubject: return Text(SubjectText(e));
        case ColWritten: return Text(ColumnDateText(LocalWritten(e)));
        case ColArrived: return Text(ColumnDateText(LocalArrived(e)));
        case ColSize: return QString::number(e.BodyLength);
        case ColCharset: return Text(CharsetDisplayName(e.Charset));
        case ColFromAddr: return AddressText(e.OrigAddr);
        case ColToAddr: return AddressText(e.DestAddr);
        default: return {};
      }
    case Qt::DecorationRole:
      if (index.column() == ColStatus) return StatusIcon(e.Status);
      if (index.column() == ColSubject && e.Has(MailStatus::FileAttached)) return AttachmentIcon();
      return {};
    case Qt::FontRole: return RowFont(QApplication::font(), e.Status);
    case Qt::ForegroundRole: {
      QColor color = RowColor(e.Status);
      return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::BackgroundRole: {
      QColor color = RowBackground(e.Status);
      return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::TextAlignmentRole:
      return index.column() == ColSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case IndexRole: return areaIndex;
    case StatusRole: return e.Status;
    case CompactAddressRole: return CompactAddress(areaIndex);
    case CompactDateRole: return Text(RelativeDateText(LocalWritten(e), NowLocalSeconds(), true));
    default: return {};
  }
}

QVariant TMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= captions_.size()) return {};
  if (role == Qt::DisplayRole) return captions_[section];
  return {};
}

Qt::ItemFlags TMessageListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  return index.isValid() ? f | Qt::ItemIsDragEnabled : f;
}

QStringList TMessageListModel::mimeTypes() const { return {MimeType()}; }

QMimeData* TMessageListModel::mimeData(const QModelIndexList& indexes) const {
  QStringList lines;
  for (const QModelIndex& i : indexes)
    if (i.column() == 0) lines << QString::number(data(i, IndexRole).toInt());
  auto* mime = new QMimeData;
  mime->setData(MimeType(), lines.join(QLatin1Char('\n')).toLatin1());
  return mime;
}

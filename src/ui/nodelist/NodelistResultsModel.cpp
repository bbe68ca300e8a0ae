#include "ui/nodelist/NodelistResultsModel.h"

#include "core/MsgLangRes.h"
#include "nodelist/NodelistLookup.h"
#include "nodelist/NodelistSearch.h"

namespace {
const TMsgText Texts[] = {
    {"Lv_Address", u"Adresse"},   {"Lv_Type", u"Typ"},       {"Lv_Name", u"Name"},
    {"Lv_Sysop", u"Sysop"},       {"Lv_Location", u"Ort"},   {"Lv_Phone", u"Telefon"},
    {"Lv_Rate", u"Rate"},         {"Lv_Flags", u"Flags"},    {"MSG_Type0", u"Node"},
    {"MSG_Type1", u"Pvt Node"},   {"MSG_Type2", u"Node(Down)"}, {"MSG_Type3", u"Node(Hold)"},
    {"MSG_Type4", u"Hub"},        {"MSG_Type5", u"Host"},    {"MSG_Type6", u"Region"},
    {"MSG_Type7", u"Zone"},       {"MSG_Type8", u"Point"},   {"MSG_Type9", u"Pvt Point"},
    {"MSG_Type10", u"Point(Down)"}, {"MSG_Type11", u"Point(Hold)"}, {"MSG_Type127", u"?"},
};
const TsmlMsgLangRes Messages("TNodelistResultsModel", Texts);

const char* const Headers[] = {"Lv_Address", "Lv_Type", "Lv_Name", "Lv_Sysop",
                               "Lv_Location", "Lv_Phone", "Lv_Rate", "Lv_Flags"};
}  // namespace

QString NodelistTypeText(int type) {
  const std::string key = "MSG_Type" + std::to_string(type >= 0 && type <= 11 ? type : 127);
  return QString::fromStdU16String(Messages.Msg(key));
}

TNodelistResultsModel::TNodelistResultsModel(const TNodelistLookup& reader, QObject* parent)
    : QAbstractTableModel(parent), reader_(reader) {}

void TNodelistResultsModel::SetResults(std::vector<int> positions) {
  beginResetModel();
  positions_ = std::move(positions);
  endResetModel();
}

int TNodelistResultsModel::PositionAt(int row) const {
  return row >= 0 && row < static_cast<int>(positions_.size()) ? positions_[static_cast<size_t>(row)] : -1;
}

void TNodelistResultsModel::Retranslate() {
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
  if (!positions_.empty()) emit dataChanged(index(0, ColType), index(rowCount() - 1, ColType));
}

int TNodelistResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(positions_.size());
}

int TNodelistResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString TNodelistResultsModel::Text(int row, int column) const {
  const int pos = PositionAt(row);
  auto shown = [](const std::string& text) { return QString::fromStdU16String(DisplayText(text)); };
  switch (column) {
    case ColAddress: return QString::fromStdString(AddrToStr(reader_.AddressAt(pos)));
    case ColType: return NodelistTypeText(reader_.TypeAt(pos));
    case ColName: return shown(reader_.NameAt(pos));
    case ColSysop: return shown(reader_.SysopAt(pos));
    case ColLocation: return shown(reader_.LocationAt(pos));
    default: break;
  }
  const TMiscFields misc = SplitMisc(reader_.MiscAt(pos));
  return shown(column == ColPhone ? misc.Phone : column == ColRate ? misc.Rate : misc.Flags);
}

QVariant TNodelistResultsModel::data(const QModelIndex& index, int role) const {
  // The tool tip shows a text the column is too narrow for in full.
  if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid()) return {};
  return Text(index.row(), index.column());
}

QVariant TNodelistResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
  return QString::fromStdU16String(Messages.Msg(Headers[section]));
}

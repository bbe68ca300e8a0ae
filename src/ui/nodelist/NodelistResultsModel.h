#pragma once
// The rows of the nodelist lookup: one per found record position, its
// columns read from the index when a view asks for them (address, type,
// name, sysop, location, phone, rate, flags).
#include <QAbstractTableModel>
#include <vector>

class TNodelistLookup;

class TNodelistResultsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum TColumn { ColAddress, ColType, ColName, ColSysop, ColLocation, ColPhone, ColRate, ColFlags, ColumnCount };

  explicit TNodelistResultsModel(const TNodelistLookup& reader, QObject* parent = nullptr);

  void SetResults(std::vector<int> positions);
  int PositionAt(int row) const;  // -1 out of range
  // The header and the type texts in the current language again.
  void Retranslate();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The text of a cell of `row`.
  QString Text(int row, int column) const;

private:
  const TNodelistLookup& reader_;
  std::vector<int> positions_;
};

// The entry type's text ("Node", "Pvt Point" ... "?").
QString NodelistTypeText(int type);

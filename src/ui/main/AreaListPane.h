#pragma once
// A plain list of the message areas with their unread counts: the stand-in
// for the folder tree. The main window talks to it only through these
// members, so the folder tree can take its place.
#include <QTreeWidget>
#include <vector>

class TArea;
class TAreaList;

class TAreaListPane : public QTreeWidget {
  Q_OBJECT
public:
  explicit TAreaListPane(TAreaList& areas, QWidget* parent = nullptr);

  void Rebuild();
  void RefreshArea(const TArea* area);
  void FocusArea(const TArea* area);
  std::vector<TArea*> SelectedAreas() const;
  // The name the area is shown under.
  QString DisplayName(const TArea* area) const;

signals:
  // A click or Enter on an area (never a separator).
  void AreaChosen(TArea* area);

private:
  QTreeWidgetItem* ItemOf(const TArea* area) const;
  void Fill(QTreeWidgetItem* item, int position);

  TAreaList& areas_;
};

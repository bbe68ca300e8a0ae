#pragma once
// The main window's message pane: the bar with the area's name, the sort
// and filter buttons, and the messages as a flat list or as threads.
//
// Contract, the column rules of the flat list:
// - The subject takes the spare width; receiver, size and sender give way
//   first (ListColumnFit.h), and the widths the user chose are kept as
//   their most, also in the stored layout.
// - Below a third of the window's width the rows turn compact: the subject
//   column alone, drawn by CompactRowDelegate, no header; the columns come
//   back as they were when the pane is wide again.
// - The header's context menu shows and hides every column but the subject.
// - A click on a sortable column's header, the sort menu and the direction
//   button report the order wanted (SortChosen); the window sorts and then
//   sets the order shown here. In the thread view the sort buttons hide.
// - The layout (section "Layout": sort column and direction, the column
//   state) is read once at the start and written at the end; an unreadable
//   column state leaves the default columns.
// Runs on the user-interface thread.
#include <QWidget>
#include <array>

#include "msgbase/view/DisplayList.h"

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QTreeView;
class TElidedLabel;
class TMessageListModel;
class TThreadModel;
class TWinRegistry;

class TMessageListPane : public QWidget {
  Q_OBJECT
public:
  TMessageListPane(TMessageListModel* listModel, TThreadModel* threadModel, QWidget* parent = nullptr);
  ~TMessageListPane() override;

  QTreeView* List() const { return listView_; }
  QTreeView* Threads() const { return threadTree_; }
  bool ThreadsShown() const { return threadView_; }
  void ShowThreads(bool threads);

  TSortKey SortKey() const { return sortKey_; }
  bool SortDescending() const { return sortDescending_; }
  void SetSortOrder(TSortKey key, bool descending);
  // Shows the order in the sort buttons and the header's indicator.
  void UpdateSortControls();

  void SetAreaName(const QString& name);
  // The filter button tells how many messages the filter hides.
  void ShowFiltered(int hidden);
  // The filter button works while an area is shown, never in the thread view.
  void SetFilterAvailable(bool available);
  // The hint of a fresh profile over the empty list.
  void ShowEmptyHint(bool shown);
  // Composes the sort menu's texts again.
  void Retranslate();

  void RestoreLayout(const TWinRegistry& registry);
  void StoreLayout(TWinRegistry& registry);

signals:
  void SortChosen(TSortKey key, bool descending);
  // The filter button was clicked: the area's display mask is to be edited.
  void FilterRequested();

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void OnHeaderClicked(int section);
  void UpdateCompact();
  // Shares the list's width out (ListColumnFit.h) after a resize or a change
  // of the shown columns.
  void FitColumns();
  // The column state with the widths the user chose, not the shrunk ones.
  QByteArray ColumnState();
  // The list header's menu: a check for each column that may be hidden.
  void ShowColumnMenu(const QPoint& position);

  TMessageListModel* listModel_;
  TThreadModel* threadModel_;
  TSortKey sortKey_ = TSortKey::DateWritten;
  bool sortDescending_ = true;
  bool threadView_ = false;
  bool compact_ = false;
  TElidedLabel* areaLabel_ = nullptr;  // the area's name, cut with "…" when narrow
  QToolButton* sortButton_ = nullptr;
  QToolButton* sortDirButton_ = nullptr;
  QToolButton* filterButton_ = nullptr;
  bool filterAvailable_ = false;
  QStackedWidget* messageStack_ = nullptr;
  QTreeView* listView_ = nullptr;
  QTreeView* threadTree_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QMenu* columnMenu_ = nullptr;
  QByteArray listColumns_;            // the column state while the compact rows hide it
  std::array<int, 8> columnWants_{};  // the user's widths of the columns that give way
  int fitting_ = 0;                   // column widths set by the pane itself
};

#pragma once
// The context menus of the main window's message list, thread view and
// reading pane.
//
// Contract:
// - Every entry is an action of the window's menu bar, so it shows the same
//   caption, key and enabled state in both places; `prepare` runs before a
//   menu opens, so the window can bring the states up to date first.
// - A menu opens at the mouse, or for the menu key at the current row; it is
//   made anew each time and deletes itself once closed.
// - The area menus ("Kopieren nach", "Verschieben nach") follow the folder
//   tree as it is when they open: a submenu per folder that holds areas, an
//   entry per area other than the one left out.
// Runs on the user-interface thread.
#include <QList>
#include <QPoint>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TArea;
class TFolderTreeModel;

// Gives `widget` (for a scroll area: its viewport's positions) a context
// menu of `entries`; a null entry stands for a line between groups.
void SetContextMenu(QWidget* widget, std::function<void(const QPoint&)> prepare, QList<QAction*> entries);

// Fills `menu` with the folder tree's areas except `leftOut`; choosing one
// calls `chosen` with it.
void FillAreaMenu(QMenu& menu, const TFolderTreeModel& tree, const TArea* leftOut,
                  const std::function<void(TArea*)>& chosen);

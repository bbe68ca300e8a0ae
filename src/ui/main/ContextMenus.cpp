#include "ui/main/ContextMenus.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>

#include "ui/main/FolderTreeModel.h"

namespace {
// Adds the areas below `parent`; false when there was none.
bool AddAreas(QMenu& menu, const TFolderTreeModel& tree, const QModelIndex& parent, const TArea* leftOut,
              const std::function<void(TArea*)>& chosen) {
  bool any = false;
  for (int row = 0; row < tree.rowCount(parent); ++row) {
    const QModelIndex node = tree.index(row, TFolderTreeModel::ColName, parent);
    // A name may hold "&", which a menu would take for its accelerator.
    const QString caption = node.data().toString().replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (tree.IsFolder(node)) {
      auto* folder = new QMenu(caption, &menu);
      if (AddAreas(*folder, tree, node, leftOut, chosen)) {
        menu.addMenu(folder);
        any = true;
      } else {
        delete folder;
      }
    } else if (TArea* area = tree.AreaAt(node); area && area != leftOut) {
      QObject::connect(menu.addAction(caption), &QAction::triggered, &menu, [area, chosen] { chosen(area); });
      any = true;
    }
  }
  return any;
}
}  // namespace

void SetContextMenu(QWidget* widget, std::function<void(const QPoint&)> prepare, QList<QAction*> entries) {
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position comes in the viewport's coordinates for a scroll area.
  auto* scrollArea = qobject_cast<QAbstractScrollArea*>(widget);
  QWidget* origin = scrollArea ? scrollArea->viewport() : widget;
  QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                   [widget, origin, prepare = std::move(prepare), entries = std::move(entries)](const QPoint& at) {
                     prepare(at);
                     auto* menu = new QMenu(widget);
                     menu->setObjectName(QStringLiteral("MnContext"));
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     for (QAction* action : entries) {
                       if (!action) {
                         menu->addSeparator();
                         continue;
                       }
                       action->setShortcutVisibleInContextMenu(true);
                       menu->addAction(action);
                     }
                     menu->popup(origin->mapToGlobal(at));
                   });
}

void FillAreaMenu(QMenu& menu, const TFolderTreeModel& tree, const TArea* leftOut,
                  const std::function<void(TArea*)>& chosen) {
  menu.clear();
  // The folders' submenus of the last time go with their entries.
  qDeleteAll(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
  AddAreas(menu, tree, QModelIndex(), leftOut, chosen);
}

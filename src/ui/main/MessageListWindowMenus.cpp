// The main window's context menus on the message list, the thread view and
// the reading pane (ContextMenus.h). Part of TMessageListWindow
// (MessageListWindow.h).
#include "ui/main/MessageListWindow.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>

#include "ui/main/ContextMenus.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/FolderTreeView.h"
#include "ui/main/ReadingView.h"

void TMessageListWindow::CreateContextMenus() {
  using C = TMainCommand;
  // "Kopieren nach" and "Verschieben nach": the selected messages into an
  // area chosen from the folder tree, through the transfer dialog.
  auto areaMenu = [this](const char* name, const char* caption, bool copy) {
    auto* menu = new QMenu(QString::fromUtf8(caption), this);
    menu->setObjectName(QString::fromLatin1(name));
    connect(menu, &QMenu::aboutToShow, this, [this, menu, copy] {
      FillAreaMenu(*menu, folderTree_->FolderModel(), area_, [this, copy](TArea* target) {
        const std::vector<int> selected = SelectedIndexes();
        TransferMessages(target, QList<int>(selected.begin(), selected.end()), copy);
      });
    });
    return menu;
  };
  QMenu* copyTo = areaMenu("MnCopyTo", "&Kopieren nach", true);
  QMenu* moveTo = areaMenu("MnMoveTo", "&Verschieben nach", false);
  // In the reading pane Del toggles Marked, so its "Löschen" goes without the key.
  auto* deleteSelected = new QAction(Action(C::AcDelete)->icon(), QString(), this);
  connect(deleteSelected, &QAction::triggered, Action(C::AcDelete), &QAction::trigger);
  auto prepare = [this, copyTo, moveTo, deleteSelected](const QPoint&) {
    UpdateCommands();
    const bool movable = area_ && !SelectedIndexes().empty();
    copyTo->menuAction()->setEnabled(movable);
    moveTo->menuAction()->setEnabled(movable);
    deleteSelected->setText(Action(C::AcDelete)->text());
    deleteSelected->setEnabled(Action(C::AcDelete)->isEnabled());
  };

  auto actions = [this](std::initializer_list<C> commands) {
    QList<QAction*> list;
    for (C command : commands) list << Action(command);
    return list;
  };
  const QList<QAction*> writing = actions({C::AcReply, C::AcReplyNetmail, C::AcComment, C::AcForward, C::AcEditMsg});
  const QList<QAction*> fromMessage = actions({C::AcAddContact, C::AcUseAsAreaList, C::AcUseAsAreaLists,
                                               C::AcRequestFilesFromMsg, C::AcFilterSender, C::AcFilterSubject});
  const QList<QAction*> output = actions({C::AcSave, C::AcExportPkt, C::AcPrint});
  const QList<QAction*> places = {copyTo->menuAction(), moveTo->menuAction()};
  const QList<QAction*> rows = writing + QList<QAction*>{nullptr} +
                               actions({C::AcMarkRead, C::AcMarkUnread, C::AcDelete}) + places +
                               QList<QAction*>{nullptr} + fromMessage + QList<QAction*>{nullptr} + output +
                               QList<QAction*>{nullptr};
  SetContextMenu(listView_, prepare, rows + actions({C::AcSelectAll}));
  SetContextMenu(threadTree_, prepare, rows + actions({C::AcExpandDown, C::AcSelectAll}));
  SetContextMenu(readingView_, prepare,
                 actions({C::AcCopy, C::AcSelectAll, C::AcSearchInMsg}) + QList<QAction*>{nullptr} + writing +
                     QList<QAction*>{nullptr} + actions({C::AcMarkRead, C::AcMarkUnread}) +
                     QList<QAction*>{deleteSelected} + places + QList<QAction*>{nullptr} + fromMessage +
                     QList<QAction*>{nullptr} +
                     actions({C::AcToggleKludges, C::AcShowTextStyles, C::AcToggleROT13}) +
                     QList<QAction*>{nullptr} + output);
}

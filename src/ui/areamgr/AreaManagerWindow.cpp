#include "ui/areamgr/AreaManagerWindow.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "areamgr/AreafixMail.h"
#include "areamgr/LinkList.h"
#include "core/AtomicFile.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "ui/areamgr/AreaListCommands.h"
#include "ui/common/BoxNotifier.h"
#include "ui/common/FormLangRes.h"

namespace {

const TMsgText Texts[] = {
    {"EchoAreaManager_Caption", u"Echo Area Management"},
    {"FileAreaManager_Caption", u"File Area Management"},
    {"MSG_UnsavedChanges", u" (Änderungen ungespeichert)"},
    {"MSG_Unlinked", u"Unbestellte Areas: %d"},
    {"MSG_Linked", u"Bestellte Areas: %d"},
    {"MSG_StatusBar", u"%d Areas verfügbar; %d davon sind bestellt"},
    {"LVI_Name", u"Name"},
    {"LVI_Uplink", u"Uplink"},
    {"LVI_Desc", u"Beschreibung"},
    {"MSG_NoChanges", u"Keine Veränderungen!"},
    {"MSG_NETMAIisMissing", u"Sie haben keine NETMAIL Area!"},
    {"MSG_NETMAILinUse", u"Die Area NETMAIL ist in Benutzung!"},
    {"MSG_StoreFailed", u"Die Netmail kann nicht in NETMAIL gespeichert werden; nichts wurde bestellt."},
    {"MSG_NoActiveUplink", u"Es gibt keinen aktiven Uplink."},
    {"MSG_ImportRunning", u"Während eines Imports können keine Areas angelegt werden."},
    {"MSG_Sent",
     u"Beim nächsten Poll wird die Areaveränderung Ihrem Boss mitgeteilt. Es kann einige Tage dauern, bis alle "
     u"Änderungen Wirkung zeigen."},
    {"MSG_LIST",
     u"Beim nächsten Poll wird Ihr Boss aufgefordert, Ihnen eine neue Arealiste zuzuschicken. Diese Liste erhalten "
     u"Sie dann bei Ihrem nächsten Poll. Sobald sie ankommt, wird sie beim Import eingebunden."},
    {"MSG_ListsNotStored", u"Die Arealisten können nicht gespeichert werden: %s"},
    {"MSG_ListEnd", u"Listenende erreicht. Soll am Anfang weitergesucht werden ?"},
    {"MSG_SearchCaption", u"Suchen"},
    {"MSG_SearchPrompt", u"Name oder Beschreibung enthält:"},
    {"MSG_WasLinked", u"War bereits bestellt"},
};
const TsmlMsgLangRes Messages("TAreaManagerWindow", Texts);

QString Msg(const char* key, const std::vector<std::u16string>& args = {}) {
  return QString::fromStdU16String(Messages.Format(key, args));
}

std::u16string Num(size_t n) { return NumberText(static_cast<long long>(n)); }

constexpr int IndexRole = Qt::UserRole;

}  // namespace

TAreaManagerWindow::TAreaManagerWindow(TAreaManager& manager, const TLinkList& links, TAreaList& areas,
                                       TAreaManagerHooks hooks, QWidget* parent)
    : QMainWindow(parent), manager_(manager), links_(links), areas_(areas), hooks_(std::move(hooks)) {
  const bool echo = manager_.Kind() == TAreaKind::Echo;
  setObjectName(echo ? QStringLiteral("EchoAreaManager") : QStringLiteral("FileAreaManager"));
  resize(820, 560);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto makeView = [&](const char* name) {
    auto* view = new QTreeWidget(central);
    view->setObjectName(QString::fromLatin1(name));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    view->setColumnCount(3);
    view->header()->setStretchLastSection(true);
    view->setColumnWidth(0, 220);
    view->setColumnWidth(1, 140);
    return view;
  };
  unlinkedLabel_ = new QLabel(central);
  unlinked_ = makeView("LvUnlinked");
  linkedLabel_ = new QLabel(central);
  linked_ = makeView("LvLinked");
  layout->addWidget(unlinkedLabel_);
  layout->addWidget(unlinked_, 1);
  layout->addWidget(linkedLabel_);
  layout->addWidget(linked_, 1);
  auto* sendHint = new QLabel(
      QStringLiteral("\"Abschicken\" schreibt Ihrem Uplink eine Netmail an seinen AreaFix, die die markierten Areas "
                     "bestellt oder abbestellt; sie geht beim nächsten Poll hinaus."),
      central);
  sendHint->setObjectName(QStringLiteral("LblSendHint"));
  sendHint->setWordWrap(true);
  layout->addWidget(sendHint);
  setCentralWidget(central);
  status_ = new QLabel(this);
  statusBar()->addWidget(status_);

  auto* menu = menuBar()->addMenu(QStringLiteral("&Areas"));
  menu->setObjectName(QStringLiteral("MnAreas"));
  auto* toolbar = addToolBar(QStringLiteral("Areas"));
  toolbar->setObjectName(QStringLiteral("TbAreas"));
  auto add = [&](const char* name, const QString& text, const QKeySequence& key, auto slot, bool onToolbar) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, slot);
    menu->addAction(action);
    if (onToolbar) toolbar->addAction(action);
    return action;
  };
  link_ = add("AcLink", QStringLiteral("&Bestellen"), QKeySequence(Qt::CTRL | Qt::Key_Down),
              [this] { MoveSelected(unlinked_, true); }, true);
  unlink_ = add("AcUnlink", QStringLiteral("Ab&bestellen"), QKeySequence(Qt::CTRL | Qt::Key_Up),
                [this] { MoveSelected(linked_, false); }, true);
  unlinked_->addAction(link_);
  linked_->addAction(unlink_);
  send_ = add("AcSave", QStringLiteral("&Abschicken"), QKeySequence(Qt::CTRL | Qt::Key_S),
              &TAreaManagerWindow::SendChanges, true);
  add("AcRevert", QStringLiteral("Änderungen &Verwerfen"), QKeySequence(Qt::CTRL | Qt::Key_Z),
      &TAreaManagerWindow::Revert, true);
  add("AcListRequest", QStringLiteral("%&LIST"), QKeySequence(Qt::CTRL | Qt::Key_R), &TAreaManagerWindow::RequestLists,
      true);
  add("AcSearch", QStringLiteral("&Suchen ..."), QKeySequence(Qt::CTRL | Qt::Key_F), &TAreaManagerWindow::Search,
      true);
  searchAgain_ = add("AcSearchAgain", QStringLiteral("&Weitersuchen"), QKeySequence(Qt::Key_F3),
                     [this] { FindNext(searchText_); }, false);
  searchAgain_->setEnabled(false);
  add("AcDelete", QStringLiteral("Löschen"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
      &TAreaManagerWindow::DeleteFocused, false);
  if (echo)
    add("AcAddExistingAreas", QStringLiteral("Vorhandene Areas als bestellt markieren"),
        QKeySequence(Qt::CTRL | Qt::Key_E), &TAreaManagerWindow::MarkExisting, false);
  add("AcNew", QStringLiteral("Neu ..."), QKeySequence(Qt::CTRL | Qt::Key_N), &TAreaManagerWindow::AddAreaTyped, false);
  add("AcAddList", QStringLiteral("Arealiste hinzufügen ..."), QKeySequence(), &TAreaManagerWindow::AddListFile,
      false);
  menu->addSeparator();
  add("AcClose", QStringLiteral("Fenster &schließen"), QKeySequence(Qt::Key_Escape), &QWidget::hide, false);

  connect(unlinked_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { Move(item, true); });
  connect(linked_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { Move(item, false); });
  for (QTreeWidget* view : {unlinked_, linked_})
    connect(view, &QTreeWidget::itemSelectionChanged, this, &TAreaManagerWindow::UpdateMoveActions);

  lang_ = new TsmlFormLangRes(this, "TAreaManagerWindow");
  lang_->IgnoreFormCaption = true;
  lang_->Retranslate = [this] { Retranslate(); };
  lang_->Apply();
  manager_.OnChanged = [this] { Rebuild(); };
  Rebuild();
}

TAreaManagerWindow::~TAreaManagerWindow() { manager_.OnChanged = nullptr; }

void TAreaManagerWindow::Retranslate() {
  for (QTreeWidget* view : {unlinked_, linked_})
    view->setHeaderLabels({Msg("LVI_Name"), Msg("LVI_Uplink"), Msg("LVI_Desc")});
  Rebuild();
}

void TAreaManagerWindow::Rebuild() {
  const std::vector<TAreaInfo>& entries = manager_.Entries();
  const QColor highlight = palette().color(QPalette::Highlight);
  const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
  for (QTreeWidget* view : {unlinked_, linked_}) {
    const bool wanted = view == linked_;
    const std::vector<size_t> shown = manager_.View(wanted);
    view->clear();
    QList<QTreeWidgetItem*> items;
    for (size_t index : shown) {
      const TAreaInfo& entry = entries[index];
      const TNetLink* link = links_.Item(entry.Uplink);
      auto* item = new QTreeWidgetItem({QString::fromStdU16String(AreaNameText(entry.Name)), QString::fromStdU16String(link->Name),
                                        QString::fromStdU16String(entry.Description)});
      item->setData(0, IndexRole, QVariant::fromValue<qulonglong>(index));
      if (entry.Linked != entry.Wanted)
        for (int c = 0; c < 3; ++c) item->setForeground(c, highlight);
      else if (!link->Active)
        for (int c = 0; c < 3; ++c) item->setForeground(c, grey);
      items.append(item);
    }
    view->addTopLevelItems(items);
  }
  unlinkedLabel_->setText(Msg("MSG_Unlinked", {Num(unlinked_->topLevelItemCount())}));
  linkedLabel_->setText(Msg("MSG_Linked", {Num(linked_->topLevelItemCount())}));
  status_->setText(Msg("MSG_StatusBar", {Num(entries.size()), Num(linked_->topLevelItemCount())}));
  const bool pending = manager_.HasPendingChanges();
  send_->setEnabled(pending);
  UpdateMoveActions();
  setWindowTitle(Msg(manager_.Kind() == TAreaKind::Echo ? "EchoAreaManager_Caption" : "FileAreaManager_Caption") +
                 (pending ? Msg("MSG_UnsavedChanges") : QString()));
}

void TAreaManagerWindow::Move(QTreeWidgetItem* item, bool wanted) {
  if (item == nullptr) return;
  manager_.SetWanted(item->data(0, IndexRole).toULongLong(), wanted);
}

void TAreaManagerWindow::MoveSelected(QTreeWidget* view, bool wanted) {
  // Each change rebuilds the views: the entries are taken first.
  std::vector<size_t> chosen;
  for (QTreeWidgetItem* item : view->selectedItems()) chosen.push_back(item->data(0, IndexRole).toULongLong());
  for (size_t index : chosen) manager_.SetWanted(index, wanted);
}

void TAreaManagerWindow::UpdateMoveActions() {
  link_->setEnabled(!unlinked_->selectedItems().isEmpty());
  unlink_->setEnabled(!linked_->selectedItems().isEmpty());
}

QTreeWidget* TAreaManagerWindow::FocusedView() const { return linked_->hasFocus() ? linked_ : unlinked_; }

void TAreaManagerWindow::DeleteFocused() {
  QTreeWidgetItem* item = FocusedView()->currentItem();
  if (item == nullptr) return;
  try {
    manager_.Delete(item->data(0, IndexRole).toULongLong());
  } catch (const EIoError& error) {
    QMessageBox::warning(this, windowTitle(), Msg("MSG_ListsNotStored", {Utf8ToUtf16(error.what())}));
  }
}

void TAreaManagerWindow::Revert() { manager_.Revert(); }

void TAreaManagerWindow::ShowResult(int status, bool listRequest) {
  switch (static_cast<TRequestStatus>(status)) {
    case TRequestStatus::Queued:
      if (hooks_.NetmailStored) hooks_.NetmailStored();
      QMessageBox::information(this, windowTitle(), Msg(listRequest ? "MSG_LIST" : "MSG_Sent"));
      break;
    case TRequestStatus::NothingToSend:
      QMessageBox::information(this, windowTitle(), Msg(listRequest ? "MSG_NoActiveUplink" : "MSG_NoChanges"));
      break;
    case TRequestStatus::NoNetmail: QMessageBox::warning(this, windowTitle(), Msg("MSG_NETMAIisMissing")); break;
    case TRequestStatus::NetmailInUse: QMessageBox::warning(this, windowTitle(), Msg("MSG_NETMAILinUse")); break;
    case TRequestStatus::StoreFailed: QMessageBox::warning(this, windowTitle(), Msg("MSG_StoreFailed")); break;
  }
}

void TAreaManagerWindow::SendChanges() {
  if (manager_.Kind() == TAreaKind::Echo && hooks_.CanChangeAreas && !hooks_.CanChangeAreas()) {
    QMessageBox::warning(this, windowTitle(), Msg("MSG_ImportRunning"));
    return;
  }
  const TRequestResult result = ::SendChanges(manager_, links_, areas_);
  if (!result.CreatedAreas.empty() && hooks_.AreasCreated) hooks_.AreasCreated();
  if (!result.ListsNotStored.empty())
    QMessageBox::warning(this, windowTitle(), Msg("MSG_ListsNotStored", {Utf8ToUtf16(result.ListsNotStored)}));
  ShowResult(static_cast<int>(result.Status), false);
}

void TAreaManagerWindow::RequestLists() {
  const TRequestResult result = ::RequestLists(manager_, links_, areas_);
  ShowResult(static_cast<int>(result.Status), true);
}

void TAreaManagerWindow::Search() {
  bool ok = false;
  const QString text =
      QInputDialog::getText(this, Msg("MSG_SearchCaption"), Msg("MSG_SearchPrompt"), QLineEdit::Normal, searchText_, &ok);
  if (!ok || text.isEmpty()) return;
  searchText_ = text;
  searchAgain_->setEnabled(true);
  FindNext(text);
}

void TAreaManagerWindow::FindNext(const QString& text) {
  QTreeWidgetItem* current = FocusedView()->currentItem();
  std::optional<size_t> from;
  if (current != nullptr) from = current->data(0, IndexRole).toULongLong();
  std::optional<size_t> found = manager_.FindNext(text.toStdU16String(), from);
  if (!found) {
    if (QMessageBox::question(this, windowTitle(), Msg("MSG_ListEnd")) != QMessageBox::Yes) return;
    found = manager_.FindNext(text.toStdU16String(), std::nullopt);
    if (!found) return;
  }
  QTreeWidget* view = manager_.Entries()[*found].Wanted ? linked_ : unlinked_;
  for (QTreeWidget* v : {unlinked_, linked_}) v->clearSelection();
  for (int i = 0; i < view->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = view->topLevelItem(i);
    if (item->data(0, IndexRole).toULongLong() != *found) continue;
    view->setCurrentItem(item);
    view->scrollToItem(item);
    view->setFocus();
    break;
  }
}

void TAreaManagerWindow::MarkExisting() {
  try {
    manager_.MarkExisting(areas_, Messages.Msg("MSG_WasLinked"));
  } catch (const EIoError& error) {
    QMessageBox::warning(this, windowTitle(), Msg("MSG_ListsNotStored", {Utf8ToUtf16(error.what())}));
  }
}

void TAreaManagerWindow::AddAreaTyped() {
  TBoxNotifier notifier(this);
  AddAreaByHand(this, manager_, links_, notifier);
}

void TAreaManagerWindow::AddListFile() {
  TBoxNotifier notifier(this);
  AddAreaListFile(this, manager_, links_, hooks_.DefaultCharset, notifier, [this] {
    if (hooks_.UplinksChanged) hooks_.UplinksChanged();
  });
}

// The main window's commands: what each action does, and the message and
// area commands behind them. Part of TMessageListWindow (MessageListWindow.h);
// the actions themselves are made by TMainActions.
#include "ui/main/MessageListWindow.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>
#include <QUrl>

#include "areamgr/LinkUplinkSource.h"
#include "core/Settings.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaListOrder.h"
#include "msgbase/view/MessageListCommands.h"
#include "msgbase/view/UnreadAreaOrder.h"
#include "ui/areamgr/KillAreaAssistant.h"
#include "ui/editor/OpenEditors.h"
#include "ui/common/BoxNotifier.h"
#include "ui/contacts/ContactsView.h"
#include "ui/main/ComposeCommands.h"
#include "ui/main/FolderTreeView.h"
#include "ui/main/MainSearch.h"
#include "ui/main/MessageOutput.h"
#include "ui/common/MainTexts.h"
#include "ui/common/SettingLooks.h"
#include "ui/main/ReadingKeys.h"
#include "ui/main/ReadingQuote.h"
#include "ui/main/ReadingView.h"
#include "ui/msgbase/AreaProperties.h"
#include "ui/msgbase/AreaRunWindow.h"
#include "ui/msgbase/CopyMails.h"
#include "ui/msgbase/CharsetSubMenuController.h"

namespace {
std::u16string U16(const QString& s) { return s.toStdU16String(); }
}  // namespace

// ---- commands ---------------------------------------------------------------------

void TMessageListWindow::ConnectCommands() {
  auto on = [this](TMainCommand command, auto handler) {
    connect(Action(command), &QAction::triggered, this, handler);
  };
  using C = TMainCommand;
  on(C::AcNewFolder, [this] { ShowAddAreaAssistant(); });
  on(C::AcOptions, [this] {
    QWidget* settings = configuration_.SettingsWindow;
    settings->show();
    settings->raise();
    settings->activateWindow();
  });
  on(C::AcClose, [this] { close(); });
  on(C::AcRight, [this] { SetReadingRight(true); });
  on(C::AcBottom, [this] { SetReadingRight(false); });
  on(C::MnShowList, [this] { SetThreadView(false); });
  on(C::MnShowTree, [this] { SetThreadView(true); });
  on(C::AcChangeViewStyle, [this] { SetThreadView(!ThreadViewShown()); });
  for (C toggle : {C::AcShowTextStyles, C::AcToggleKludges, C::AcToggleROT13})
    on(toggle, [this] { RedisplayMessage(); });
  on(C::AcExpandDown, [this] {
    QModelIndex focused = threadTree_->currentIndex();
    threadTree_->expandRecursively(focused.isValid() ? focused : QModelIndex());
  });
  on(C::AcInfo, [this] {
    ShowMessageBox(this, QMessageBox::Information, QStringLiteral("Harbinet"),
                   QStringLiteral("<b>Harbinet %1</b><br>%2")
                       .arg(QApplication::applicationVersion().toHtmlEscaped(), MainText("Msg_InfoText")),
                   QMessageBox::Ok);
  });
  on(C::AcShowInbound, [this] { OpenDirectory(settings_.Inbound); });
  on(C::AcShowOutbound, [this] { OpenDirectory(settings_.Outbound); });
  on(C::AcShowFileBase, [this] { OpenDirectory(settings_.Filebase); });
  on(C::AcCopy, [this] {
    if (readingView_->hasFocus()) readingView_->copy();
  });
  on(C::AcSelectAll, [this] {
    if (readingView_->hasFocus()) readingView_->selectAll();
    else if (ThreadViewShown()) threadTree_->selectAll();
    else listView_->selectAll();
  });
  on(C::AcMarkRead, [this] { ChangeFlags(SelectedIndexes(), MailStatus::Unread, TFlagOp::Clear); });
  on(C::AcMarkUnread, [this] { ChangeFlags(SelectedIndexes(), MailStatus::Unread, TFlagOp::Set); });
  on(C::AcMarkAllRead, [this] { MarkAllRead(); });
  on(C::AcSetEncoding, [this] {
    if (mail_) WriteEntryCharsets(SelectedIndexes(), readingView_->DisplayCharset());
  });
  on(C::AcResetEncoding, [this] {
    SetForcedCharset(std::nullopt);
    WriteEntryCharsets(SelectedIndexes(), std::nullopt);
  });
  on(C::AcDelete, [this] { DeleteSelected(); });
  on(C::AcUndoDelete, [this] { UndoDelete(); });
  on(C::AcShowFirst, [this] { GotoMessage(view_.List().First()); });
  on(C::AcShowLast, [this] { GotoMessage(view_.List().Last()); });
  on(C::AcShowPrevious, [this] {
    int previous = view_.List().Before(current_);
    if (previous >= 0) GotoMessage(previous);
  });
  on(C::AcShowNext, [this] {
    int next = current_ < 0 ? view_.List().First() : view_.List().After(current_);
    if (next >= 0) GotoMessage(next);
  });
  on(C::AcShowNextToSysop, [this] { ShowNextWith(MailStatus::ToUser); });
  on(C::AcShowNextUnread, [this] { ShowNextWith(MailStatus::Unread); });
  on(C::AcShowNextUnreadToSysop, [this] { ShowNextWith(MailStatus::Unread | MailStatus::ToUser); });
  on(C::AcNextArea, [this] { NextArea(); });
  on(C::AcNextUnreadArea, [this] { NextUnreadArea(); });
  on(C::AcShowKeys, [this] { ShowReadingKeys(); });
  on(C::AcAreaCatchup, [this] { CatchUpAreas(); });
  on(C::AcMaintainAreas, [this] { MaintainAreas(); });
  on(C::AcAreaDelete, [this] { DeleteAreas(); });
  // The import reads the area list from its thread: the order changes only
  // while none runs.
  auto changeAreaOrder = [this](void (*change)(TAreaList&)) {
    if (mailWork_->MailRunning()) {
      notifier_->ShowInfo(MainText("Msg_AreaOrderInUse").toStdU16String());
      return;
    }
    change(areas_);
    SaveConfiguration();
    RebuildFolderTree();
  };
  on(C::AcAddSeparator, [changeAreaOrder] { changeAreaOrder([](TAreaList& areas) { areas.AddSeparator(); }); });
  on(C::AcSortAreas, [changeAreaOrder] { changeAreaOrder(SortAreaList); });
  on(C::AcAreaProperties, [this] { ShowAreaProperties(); });
  on(C::AcFolderProperties, [this] { ShowAreaProperties(); });
  on(C::AcImport, [this] { StartImport(); });
  on(C::AcFilterSender, [this] { FilterFromNowOn(false); });
  on(C::AcFilterSubject, [this] { FilterFromNowOn(true); });
  on(C::AcExport, [this] { StartExport(); });
  on(C::AcPoll, [this] { PollMailbox(0); });
  on(C::AcPollNode, [this] { PollNode(); });
  on(C::AcShowNodelistSearch, [this] { ShowNodelistSearch(); });
  on(C::AcSearchMsg, [this] {
    std::vector<std::string> names;
    if (folderTree_->hasFocus())
      for (const TArea* area : folderTree_->SelectedAreas()) names.push_back(area->Name());
    else if (area_)
      names.push_back(area_->Name());
    search_->ShowAssistant(names);
  });
  on(C::AcSearchInMsg, [this] { search_->FindInMessage(); });
  on(C::AcContinueSearch, [this] { search_->ContinueSearch(); });
  on(C::AcRescan, [this] { RefreshOutboundView(); });
  on(C::AcRemoveFromOutbound, [this] { RemoveFromOutbound(); });
  connect(readingView_, &TReadingView::SenderClicked, this, &TMessageListWindow::LookUpSender);
  connect(readingView_, &TReadingView::ReceiverClicked, this, &TMessageListWindow::LookUpReceiver);
  auto selectedMails = [this] { return SelectedMails(); };
  on(C::AcSave, [this, selectedMails] { TMessageOutput(this, *notifier_).SaveAsText(selectedMails()); });
  on(C::AcPrint, [this, selectedMails] {
    TMessageOutput(this, *notifier_)
        .Print(selectedMails(), Action(C::AcToggleKludges)->isChecked(), SettingFont(settings_.MailreaderFont));
  });
  on(C::AcExportPkt, [this, selectedMails] {
    const int uplink = area_ ? area_->Settings().Uplink : -1;
    TMessageOutput(this, *notifier_)
        .ExportPacket(selectedMails(), uplink >= 0 && uplink < uplinks_.Count() ? uplinks_.Item(uplink) : nullptr);
  });
  on(C::AcUUDecode, [this, selectedMails] {
    TMessageOutput(this, *notifier_).UUDecode(selectedMails(), QString::fromStdString(settings_.Filebase));
  });
  for (C command : {C::AcNewMail, C::AcWriteToAreas, C::AcReply, C::AcReplyNetmail, C::AcComment, C::AcForward,
                    C::AcEditMsg})
    on(command, [this, command] { Compose(command); });
}

std::vector<std::unique_ptr<TMail>> TMessageListWindow::SelectedMails() const {
  return area_ ? area_->ReadMessages(SelectedIndexes()) : std::vector<std::unique_ptr<TMail>>{};
}

// ---- message commands -----------------------------------------------------------------

void TMessageListWindow::DeleteSelected() {
  if (!area_) return;
  std::vector<int> selected = SelectedIndexes();
  if (selected.empty() && current_ >= 0) selected.push_back(current_);
  if (selected.empty()) return;
  std::optional<TDeleteOutcome> deleted = DeleteMessages(view_, selected, current_, ThreadViewShown());
  if (!deleted) {
    notifier_->ShowInfo(U16(MainText("Msg_LockFailed", {AreaDisplayName(area_)})));
    return;
  }
  lastDeleted_ = std::move(deleted->Removed);
  mail_.reset();
  current_ = -1;
  RefreshMessageList();
  folderTree_->RefreshArea(area_);
  GotoMessage(deleted->FollowUp);
  UpdateCommands();
  statusBar()->showMessage(MainText("Msg_DeletedUndoHint", {QString::number(selected.size())}), 15000);
}

void TMessageListWindow::UndoDelete() {
  if (!area_ || lastDeleted_.empty()) return;
  std::optional<std::vector<int>> restored = RestoreMessages(*area_, lastDeleted_);
  if (!restored) {
    notifier_->ShowInfo(U16(MainText("Msg_LockFailed", {AreaDisplayName(area_)})));
    return;
  }
  if (restored->size() < lastDeleted_.size())
    notifier_->ShowError(U16(MainText("Msg_UndoDeleteIncomplete", {AreaDisplayName(area_)})));
  lastDeleted_.clear();
  statusBar()->clearMessage();
  RefreshMessageList();
  folderTree_->RefreshArea(area_);
  if (!restored->empty()) {
    GotoMessage(restored->front());
    SelectIndexes(*restored);
  }
  UpdateCommands();
}

void TMessageListWindow::MarkAllRead() {
  if (!area_ || !notifier_->AskYesNo(U16(MainText("Msg_ConfirmCatchupArea")))) return;
  ChangeFlags(view_.AllIndexes(), MailStatus::Unread, TFlagOp::Clear);
}

void TMessageListWindow::MaintainAreas() {
  std::vector<TArea*> selected = folderTree_->SelectedAreas();
  std::erase_if(selected, [](TArea* area) { return area->Type() == AreaType::Separator; });
  if (selected.empty() || !notifier_->AskYesNo(U16(MainText("Msg_ConfirmMaintenance")))) return;
  TAreaRunWindow* run = TAreaRunWindow::StartMaintenance(std::move(selected), this);
  connect(run, &TAreaRunWindow::AreaDone, this, &TMessageListWindow::AreaMaintained, Qt::UniqueConnection);
}

void TMessageListWindow::TransferMessages(TArea* target, const QList<int>& indexes, bool copy) {
  if (!area_ || !target || target == area_ || indexes.isEmpty()) return;
  TArea* source = area_;
  TCopyMails::CopyOrMove(*source, *target, std::vector<int>(indexes.begin(), indexes.end()), !copy, this);
  RefreshAreaNode(target);
  RefreshAreaNode(source);
  if (area_ == source) RefreshMessageList();
}

void TMessageListWindow::AreaMaintained(TArea* area) {
  RefreshAreaNode(area);
  if (area == area_) RefreshMessageList();
}

void TMessageListWindow::CatchUpAreas() {
  std::vector<TArea*> selected = folderTree_->SelectedAreas();
  if (selected.empty() || !notifier_->AskYesNo(U16(MainText("Msg_ConfirmCatchup")))) return;
  CatchUp(selected, view_, [this](const TCatchUpStep& step) {
    switch (step.Result) {
      case TCatchUpResult::OpenFailed:
        notifier_->ShowError(U16(MainText("Msg_OpenFailed", {AreaDisplayName(step.Area)})));
        return;
      case TCatchUpResult::Locked:
        notifier_->ShowInfo(U16(MainText("Msg_LockFailed", {AreaDisplayName(step.Area)})));
        break;
      case TCatchUpResult::Done:
        if (step.Area == area_) ShowChangedFlags(view_.AllIndexes(), step.Tops);
        break;
    }
    folderTree_->RefreshArea(step.Area);
  });
}

int TMessageListWindow::AreaPosition() const {
  for (int i = 0; i < areas_.Count(); ++i)
    if (areas_.Item(i) == area_) return i;
  return -1;
}

void TMessageListWindow::NextUnreadArea() {
  TArea* next = NextAreaWithUnread(folderTree_->AreasInTreeOrder(), area_);
  if (!next) {
    statusText_->setText(MainText("Msg_NoUnreadArea"));
    return;
  }
  // The message last read there is shown first when it is unread; otherwise
  // reading goes on at the first unread one after it.
  bool lastReadUnread = false;
  if (TOpenArea open(*next); open) {
    const int lastRead = next->LastRead();
    lastReadUnread = lastRead >= 0 && lastRead < next->Count() && next->GetEntry(lastRead).Has(MailStatus::Unread);
  }
  SelectArea(next);
  if (area_ != next || lastReadUnread) return;
  const int unread =
      NextWithFlags(view_.DisplayOrder(ThreadViewShown()), view_.Records(), current_, MailStatus::Unread);
  if (unread >= 0) GotoMessage(unread);
}

void TMessageListWindow::ShowNextWith(uint16_t flags) {
  const int next = NextWithFlags(view_.DisplayOrder(ThreadViewShown()), view_.Records(), current_, flags);
  if (next >= 0) {
    GotoMessage(next);
    return;
  }
  if (flags != MailStatus::Unread) return;
  // Told once at the end of the area; asked again at the same place, reading
  // goes on in the next area.
  const std::pair<const TArea*, int> here{area_, current_};
  if (unreadEndTold_ == here) {
    NextUnreadArea();
    return;
  }
  unreadEndTold_ = here;
  statusText_->setText(MainText("Msg_NoMoreUnreadInArea"));
}

bool TMessageListWindow::IsReadOnKey(QObject* watched, QEvent* event) const {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  if (watched != listView_ && watched != threadTree_ && watched != readingView_) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  return key->key() == Qt::Key_Space &&
         (key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) == 0;
}

void TMessageListWindow::ReadOn() {
  QScrollBar* pages = readingView_->verticalScrollBar();
  if (mail_ && readingView_->isVisible() && pages->value() < pages->maximum())
    pages->triggerAction(QAbstractSlider::SliderPageStepAdd);
  else if (Action(TMainCommand::AcShowNextUnread)->isEnabled())
    ShowNextWith(MailStatus::Unread);
}

void TMessageListWindow::ShowReadingKeys() {
  QString text = MainText("Msg_ReadingKeys") + QStringLiteral("<table>");
  for (const TReadingKey& key : ReadingKeys())
    text += QStringLiteral("<tr><td><b>%1</b>&nbsp;&nbsp;</td><td>%2</td></tr>")
                .arg(QChar::fromLatin1(key.Key), Action(key.Command)->text().remove(QLatin1Char('&')).toHtmlEscaped());
  ShowMessageBox(this, QMessageBox::Information, Action(TMainCommand::AcShowKeys)->text().remove(QLatin1Char('&')),
                 text + QStringLiteral("</table>"), QMessageBox::Ok);
}

void TMessageListWindow::NextArea() {
  for (int i = AreaPosition() + 1; i < areas_.Count(); ++i) {
    TArea* next = areas_.Item(i);
    if (next->Name() != TAreaList::SeparatorName && next->Type() != AreaType::Separator) {
      SelectArea(next);
      return;
    }
  }
}

void TMessageListWindow::ToggleMarked() {
  std::vector<int> selected = SelectedIndexes();
  if (selected.empty() && current_ >= 0) selected.push_back(current_);
  bool anyLacks = std::any_of(selected.begin(), selected.end(),
                              [this](int i) { return !view_.Entry(i).Has(MailStatus::Marked); });
  ChangeFlags(selected, MailStatus::Marked, anyLacks ? TFlagOp::Set : TFlagOp::Clear);
}

void TMessageListWindow::SetForcedCharset(std::optional<uint8_t> charset) {
  readingView_->SetForcedCharset(charset);
  actions_->EncodingMenu()->SetCode(charset.value_or(0));
}

void TMessageListWindow::ChooseEncoding(int code) {
  if (!mail_) return;
  std::optional<uint8_t> charset;
  if (code != 0) charset = static_cast<uint8_t>(code);
  SetForcedCharset(charset);
  WriteEntryCharsets({current_}, charset);
}

void TMessageListWindow::WriteEntryCharsets(const std::vector<int>& indexes, std::optional<uint8_t> code) {
  if (!area_) return;
  for (int index : indexes) {
    if (!code) {
      area_->RefreshEntry(index);
      continue;
    }
    TMailHeader entry = area_->GetEntry(index);
    entry.Charset = *code;
    area_->SetEntry(index, entry);
  }
  RefreshThreads();
}

void TMessageListWindow::ShowAreaProperties() {
  std::vector<TArea*> selected = folderTree_->SelectedAreas();
  if (selected.size() == 1) TAreaProperties::ShowFor(*selected[0], areas_, uplinks_, textGroups_, charsets_, this);
}

void TMessageListWindow::DeleteAreas() {
  // The folder tree shows no separators; the fixed areas are never offered.
  QStringList names;
  for (TArea* area : folderTree_->SelectedAreas())
    if (area->Type() != AreaType::Badmail && area->Type() != AreaType::Dupes && area->Type() != AreaType::Netmail &&
        area->Type() != AreaType::Prototype)
      names << QString::fromStdU16String(TAreaList::ListName(area->Name()));
  if (!names.isEmpty() && TKillAreaAssistant(names, areas_, AreaReleaseHooks(), this).exec() == QDialog::Accepted)
    SaveConfiguration();
}

void TMessageListWindow::Compose(TMainCommand command) {
  TLinkUplinkSource uplinks(uplinks_);
  const TComposeContext context{areas_, textGroups_, uplinks, readingView_->DisplayCharset(),
                                MailGatewayOf(settings_)};
  TComposeOutcome outcome = ComposeFor({command, area_, mail_.get(), current_,
                                        mail_ ? ShownForQuote(*readingView_, *mail_) : std::vector<TQuoteParagraph>{},
                                        folderTree_->SelectedAreas(), contacts_->CurrentContact()},
                                       context);
  if (outcome.Draft) editors_->Open(std::move(*outcome.Draft));
  else if (!outcome.Refusal.isEmpty()) notifier_->ShowInfo(U16(outcome.Refusal));
}

void TMessageListWindow::OpenDirectory(const std::string& path) {
  if (!path.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

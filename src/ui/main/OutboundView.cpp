#include "ui/main/OutboundView.h"

#include "core/Errors.h"
#include "core/Settings.h"
#include "core/UserNotifier.h"
#include "ui/common/MainTexts.h"
#include "ui/main/OutboundRows.h"

namespace {
// How long "Nicht senden" waits for another program to give up a node's busy flag.
constexpr std::chrono::seconds OutboundBusyWait{1};

std::u16string U16(const QString& s) { return s.toStdU16String(); }
}  // namespace

TOutboundView::TOutboundView(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("OutboundView"));
  setRootIsDecorated(false);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TOutboundView::Refresh(const TSettings& settings) {
  clear();
  listing_.reset();
  // Without an outbound directory there is nothing to show, and none is made.
  if (settings.Outbound.empty()) return;
  listing_ = std::make_shared<TOutboundListing>(settings.Outbound, static_cast<uint16_t>(settings.Zone));
  const std::vector<TOutboundRow>& rows = listing_->Rows;
  for (size_t i = 0; i < rows.size(); ++i)
    (new QTreeWidgetItem(this, rows[i].Columns))->setData(0, Qt::UserRole, static_cast<int>(i));
}

void TOutboundView::RemoveCurrent(TUserNotifier& notifier, const TSettings& settings) {
  QTreeWidgetItem* item = currentItem();
  if (!item || !listing_) return;
  // The row's listing stays valid through the questions, whatever refills the view meanwhile.
  const std::shared_ptr<TOutboundListing> listing = listing_;
  const TOutboundRow& row = listing->Rows[static_cast<size_t>(item->data(0, Qt::UserRole).toInt())];
  const QString destination = QString::fromStdString(AddrToStr(row.Destination));
  if (!notifier.AskYesNo(U16(MainText("Msg_ConfirmDeleteOutbound", {row.FileName, destination})))) return;
  const bool deleteFile =
      row.Listed && row.Consumed() && notifier.AskYesNo(U16(MainText("Msg_ConfirmDeleteOutboundFile", {row.FileName})));
  const QString failed = MainText("Msg_OutboundRemoveFailed", {row.FileName, destination});
  try {
    switch (WithdrawRow(*listing, row, deleteFile, OutboundBusyWait)) {
      case TWithdrawal::Withdrawn: break;
      case TWithdrawal::Busy: notifier.ShowInfo(U16(MainText("Msg_OutboundBusy", {destination}))); return;
      case TWithdrawal::Failed: notifier.ShowError(U16(failed)); break;
    }
  } catch (const EHarbinet& e) {
    notifier.ShowError(U16(failed + QLatin1Char('\n') + QString::fromUtf8(e.what())));
  }
  Refresh(settings);
}

void TOutboundView::Retranslate() {
  setHeaderLabels({MainText("Lv_Outbound_Filename"), MainText("Lv_Outbound_Destination"), MainText("Lv_Outbound_Size"),
                   MainText("Lv_Outbound_Type"), MainText("Lv_Outbound_Action"), MainText("Lv_Outbound_Path")});
}

#include "ui/main/OutboundView.h"

#include <QHeaderView>
#include <algorithm>
#include <map>

#include "core/Errors.h"
#include "core/Settings.h"
#include "core/UserNotifier.h"
#include "ui/common/ByteSizeText.h"
#include "ui/common/MainTexts.h"
#include "ui/main/OutboundRows.h"

namespace {
// How long "Nicht senden" waits for another program to give up a node's busy flag.
constexpr std::chrono::seconds OutboundBusyWait{1};

std::u16string U16(const QString& s) { return s.toStdU16String(); }
}  // namespace

TOutboundView::TOutboundView(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("OutboundView"));
  setContextMenuPolicy(Qt::ActionsContextMenu);
  setExpandsOnDoubleClick(false);
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (const std::optional<TFidoAddr> node = NodeOf(item)) emit PollRequested(*node);
  });
  setColumnCount(ColPath + 1);
  for (int column : {ColType, ColAction, ColPath}) setColumnHidden(column, true);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(ColName, QHeaderView::Stretch);
  for (int column : {ColSize, ColMessages, ColFlavour})
    header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  setTextElideMode(Qt::ElideMiddle);
}

int TOutboundView::RowIndex(const QTreeWidgetItem* item) const {
  return item && listing_ ? item->data(0, Qt::UserRole).toInt() : -1;
}

std::optional<TFidoAddr> TOutboundView::NodeOf(const QTreeWidgetItem* item) const {
  if (!item) return std::nullopt;
  if (const int index = RowIndex(item); index >= 0) return listing_->Rows[static_cast<size_t>(index)].Destination;
  TFidoAddr address;
  if (!StrToAddr(item->text(ColName).toStdString(), address)) return std::nullopt;
  return address;
}

bool TOutboundView::FileRowChosen() const { return RowIndex(currentItem()) >= 0; }

void TOutboundView::Refresh(const TSettings& settings) {
  clear();
  listing_.reset();
  // Without an outbound directory there is nothing to show, and none is made.
  if (settings.Outbound.empty()) return;
  listing_ = std::make_shared<TOutboundListing>(settings.Outbound, static_cast<uint16_t>(settings.Zone));
  const std::vector<TOutboundRow>& rows = listing_->Rows;
  const auto before = [](const TFidoAddr& a, const TFidoAddr& b) { return AddrGreater(b, a); };
  std::map<TFidoAddr, std::vector<size_t>, decltype(before)> byNode(before);
  for (size_t i = 0; i < rows.size(); ++i) byNode[rows[i].Destination].push_back(i);
  for (const auto& [address, indexes] : byNode) {
    int64_t total = 0;
    int messages = -1;
    for (size_t i : indexes) {
      total += rows[i].Size;
      if (rows[i].Messages >= 0) messages = std::max(messages, 0) + rows[i].Messages;
    }
    auto* node = new QTreeWidgetItem(
        this, {QString::fromStdString(AddrToStr(address)), ByteSizeText(total),
               messages < 0 ? QString() : QString::number(messages),
               indexes.size() == 1 ? MainText("Msg_OutboundOneFile")
                                   : MainText("Msg_OutboundFileCount", {QString::number(indexes.size())})});
    node->setData(0, Qt::UserRole, -1);
    for (size_t i : indexes) {
      auto* file = new QTreeWidgetItem(node, rows[i].Columns);
      file->setData(0, Qt::UserRole, static_cast<int>(i));
      const QString tip = rows[i].Columns[ColType] + QStringLiteral(" · ") + rows[i].Columns[ColAction] +
                          QLatin1Char('\n') + rows[i].Columns[ColPath];
      for (int column = 0; column < columnCount(); ++column) file->setToolTip(column, tip);
    }
  }
  expandAll();
}

void TOutboundView::RemoveCurrent(TUserNotifier& notifier, const TSettings& settings) {
  const int index = RowIndex(currentItem());
  if (index < 0) return;
  // The row's listing stays valid through the questions, whatever refills the view meanwhile.
  const std::shared_ptr<TOutboundListing> listing = listing_;
  const TOutboundRow& row = listing->Rows[static_cast<size_t>(index)];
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
  setHeaderLabels({MainText("Lv_Outbound_Filename"), MainText("Lv_Outbound_Size"), MainText("Lv_Outbound_Messages"),
                   MainText("Lv_Outbound_Flavour"),
                   MainText("Lv_Outbound_Type"), MainText("Lv_Outbound_Action"), MainText("Lv_Outbound_Path")});
}

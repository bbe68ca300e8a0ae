#include "ui/main/OutboundRows.h"

#include "outbound/BusyFlag.h"
#include "ui/common/MainTexts.h"

namespace {
const char* TypeKey(TReferencedKind kind) {
  switch (kind) {
    case TReferencedKind::Packet: return "Msg_OutboundItem_Bundle";
    case TReferencedKind::Bundle: return "Msg_OutboundItem_ArcMailBundle";
    case TReferencedKind::Tic: return "Msg_OutboundItem_TIC";
    case TReferencedKind::Other: break;
  }
  return "Msg_OutboundItem_AttachedFile";
}

const char* ActionKey(TDisposition disposition) {
  switch (disposition) {
    case TDisposition::Delete: return "MSG_DeleteFile";
    case TDisposition::Truncate: return "MSG_TruncateFile";
    case TDisposition::Keep: break;
  }
  return "MSG_KeepFile";
}

TOutboundRow Row(const TOutboundItem& item, const TFidoAddr& destination, int64_t size, const char* typeKey,
                 const char* actionKey) {
  const std::filesystem::path path = item.GetPath();
  TOutboundRow row;
  row.FileName = QString::fromStdString(path.filename().string());
  row.Destination = destination;
  row.Columns = {row.FileName, QString::fromStdString(AddrToStr(destination)),
                 QString::number(size) + QLatin1Char(' ') + MainText("Msg_Bytes"), MainText(typeKey),
                 MainText(actionKey), QString::fromStdString(path.string())};
  return row;
}
}  // namespace

bool TOutboundRow::Consumed() const { return Request || Listed->Disposition() != TDisposition::Keep; }

TOutboundListing::TOutboundListing(const std::filesystem::path& baseDir, uint16_t defaultZone)
    : Outbound(baseDir, defaultZone) {
  for (const auto& directory : Outbound.Directories())
    for (const auto& file : directory->Items()) {
      if (file->Kind() == TOutboundKind::Request) {
        const int64_t size = file->GetSize();
        if (size < 0) continue;  // gone since the scan
        Rows.push_back(Row(*file, file->Address(), size, "Msg_OutboundItem_Request", "MSG_DeleteFile"));
        Rows.back().Request = file.get();
      } else if (file->Kind() == TOutboundKind::Flow) {
        file->LoadItems();
        for (const auto& listed : file->Items()) {
          const int64_t size = listed->GetSize();
          if (size <= 0) continue;
          Rows.push_back(Row(*listed, file->Address(), size, TypeKey(listed->Kind()), ActionKey(listed->Disposition())));
          Rows.back().Listed = listed.get();
        }
      }
    }
}

TWithdrawal WithdrawRow(const TOutboundListing& listing, const TOutboundRow& row, bool deleteFile,
                        std::chrono::milliseconds wait) {
  std::optional<TBusyFlag> busy = TBusyFlag::Acquire(listing.Outbound.BusyFlagPath(row.Destination), wait);
  if (!busy) return TWithdrawal::Busy;
  const bool done = row.Request ? row.Request->Done() : row.Listed->Withdraw(deleteFile);
  return done ? TWithdrawal::Withdrawn : TWithdrawal::Failed;
}

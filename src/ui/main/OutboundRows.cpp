#include "ui/main/OutboundRows.h"

#include "outbound/BusyFlag.h"
#include "tosser/PktReader.h"
#include "ui/common/ByteSizeText.h"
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

const char* FlavourKey(uint8_t flavour) {
  switch (flavour) {
    case OutboundFlavour::Immediate: return "Msg_Flavour_Immediate";
    case OutboundFlavour::Crash: return "Msg_Flavour_Crash";
    case OutboundFlavour::Hold: return "Msg_Flavour_Hold";
    case OutboundFlavour::Direct: return "Msg_Flavour_Direct";
    default: break;
  }
  return "Msg_Flavour_Normal";
}

// Larger packets are not read to count their messages, so a rescan stays
// quick whatever lies in the outbound.
constexpr int64_t MaxCountedPacket = int64_t{16} * 1024 * 1024;

// The messages in the packet at `path`; -1 when it is too large to count or
// is no readable packet.
int PacketMessages(const std::filesystem::path& path, int64_t size) {
  if (size > MaxCountedPacket) return -1;
  TMailPacket packet(path);
  if (packet.Status() != PacketStatus::Ok) return -1;
  int count = 0;
  while (packet.NextMessage()) ++count;
  return count;
}

TOutboundRow Row(const TOutboundItem& item, const TFlowFile& nodeFile, int64_t size, const char* typeKey,
                 const char* actionKey, int messages) {
  const std::filesystem::path path = item.GetPath();
  TOutboundRow row;
  row.FileName = QString::fromStdString(path.filename().string());
  row.Destination = nodeFile.Address();
  row.Size = size;
  row.Messages = messages;
  // A request goes with the next session, whatever its kind: it has no flavour.
  const QString flavour =
      nodeFile.Kind() == TOutboundKind::Request ? QString() : MainText(FlavourKey(nodeFile.Flavour()));
  row.Columns = {row.FileName,
                 ByteSizeText(size),
                 messages < 0 ? QString() : QString::number(messages),
                 flavour,
                 MainText(typeKey),
                 MainText(actionKey),
                 QString::fromStdString(path.string())};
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
        Rows.push_back(Row(*file, *file, size, "Msg_OutboundItem_Request", "MSG_DeleteFile", -1));
        Rows.back().Request = file.get();
      } else if (file->Kind() == TOutboundKind::Flow) {
        file->LoadItems();
        for (const auto& listed : file->Items()) {
          const int64_t size = listed->GetSize();
          if (size <= 0) continue;
          const int messages = listed->Kind() == TReferencedKind::Packet ? PacketMessages(listed->GetPath(), size) : -1;
          Rows.push_back(
              Row(*listed, *file, size, TypeKey(listed->Kind()), ActionKey(listed->Disposition()), messages));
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

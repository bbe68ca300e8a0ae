#pragma once
// The rows of the main window's outbound view and what "Nicht senden" does
// to one, without widgets. A listing is one scan of the outbound: one row
// per file request and one per file a flow file lists that exists and is
// not empty; other files of the outbound give no row. Each row shows its
// file name, size, the number of messages in a mail packet, flavour, type,
// what happens to the file after sending and its full path, in the current
// language.
//
// A row refers into its listing, which stays valid while it is held, also
// when the view has been refilled from a newer scan meanwhile.
#include <QString>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "outbound/Outbound.h"

struct TOutboundRow {
  QStringList Columns;  // as the view shows them
  QString FileName;
  TFidoAddr Destination;
  int64_t Size = 0;
  int Messages = -1;  // in a mail packet; -1 for another file or a packet not counted
  TFlowFile* Request = nullptr;          // a file request, or
  TReferenceFileItem* Listed = nullptr;  // a file a flow file lists
  // Whether the file goes away after sending (a request, "^" or "#").
  bool Consumed() const;
};

struct TOutboundListing {
  TOutboundListing(const std::filesystem::path& baseDir, uint16_t defaultZone);
  TOutbound Outbound;
  std::vector<TOutboundRow> Rows;
};

enum class TWithdrawal { Withdrawn, Busy, Failed };
// Takes the row's file off the send list while holding the node's busy
// flag (waiting at most `wait` for another program to give it up; Busy
// changes nothing): a request is deleted, a listed file's lines are removed
// from its flow file and the file itself is deleted only with `deleteFile`.
// Throws EIoError when the busy flag cannot be made.
TWithdrawal WithdrawRow(const TOutboundListing& listing, const TOutboundRow& row, bool deleteFile,
                        std::chrono::milliseconds wait);

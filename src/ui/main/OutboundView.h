#pragma once
// The main window's outbound view: one row per node with its number of
// files, their total size and the messages its mail packets hold, under it
// one row per file on its way out (a mail packet with its messages),
// from one scan of the outbound directory (OutboundRows.h), and "Nicht
// senden" on the current file row.
//
// Contract:
// - Nodes in address order; each file row shows name, size and flavour, and
//   tells its type, what happens after sending and its path as tool tip
//   (those columns are hidden), so the view fits the side pane.
// - Refresh scans the outbound directory of the settings again; without an
//   outbound directory the view is empty and no directory is made.
// - RemoveCurrent asks first; the file leaves its node's send list, and
//   leaves the disk only when it would have gone after sending and the user
//   also confirms deleting it. Another program holding the node's busy flag
//   is told and nothing changes; a failure is told and the view is scanned
//   again. The row's listing stays valid through the questions, whatever
//   refills the view meanwhile.
// Runs on the user-interface thread.
#include <QTreeWidget>
#include <memory>
#include <optional>

#include "core/FidoAddr.h"

class TSettings;
class TUserNotifier;
struct TOutboundListing;

class TOutboundView : public QTreeWidget {
  Q_OBJECT
public:
  explicit TOutboundView(QWidget* parent = nullptr);
  void Refresh(const TSettings& settings);
  void RemoveCurrent(TUserNotifier& notifier, const TSettings& settings);
  // Whether the current row is a file (not a node).
  bool FileRowChosen() const;
  // The column captions in the current language.
  void Retranslate();

  enum TColumn { ColName, ColSize, ColMessages, ColFlavour, ColType, ColAction, ColPath };

  // The node of a row: the node row's own, or the file row's destination.
  std::optional<TFidoAddr> NodeOf(const QTreeWidgetItem* item) const;

signals:
  // A double click on a row asks to poll its node.
  void PollRequested(TFidoAddr node);

private:
  // The row index into the listing of a file row, -1 for a node row.
  int RowIndex(const QTreeWidgetItem* item) const;

  std::shared_ptr<TOutboundListing> listing_;  // what the view shows
};

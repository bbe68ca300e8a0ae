#pragma once
// The main window's outbound view: one row per file on its way out, from
// one scan of the outbound directory (OutboundRows.h), and "Nicht senden"
// on the current row.
//
// Contract:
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

class TSettings;
class TUserNotifier;
struct TOutboundListing;

class TOutboundView : public QTreeWidget {
  Q_OBJECT
public:
  explicit TOutboundView(QWidget* parent = nullptr);
  void Refresh(const TSettings& settings);
  void RemoveCurrent(TUserNotifier& notifier, const TSettings& settings);
  // The column captions in the current language.
  void Retranslate();

private:
  std::shared_ptr<TOutboundListing> listing_;  // what the view shows
};

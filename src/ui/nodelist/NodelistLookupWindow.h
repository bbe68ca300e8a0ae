#pragma once
// The nodelist lookup ("Nodelistensuche"): criteria above, the matching
// index entries below with the details of the focused one. The search runs
// on a thread of its own; asking for another search while one runs makes
// exactly one more run with the criteria of that moment. Closing the window
// stops a running search and waits only for the thread to notice.
//
// In browse mode the window is modeless. SelectNode shows it modally with
// "Ok" and "Abbruch" and tells whether a result was chosen; the caller then
// reads SelectedAddress and SelectedSysop.
//
// The window keeps the reader in use from creation to destruction, so a
// new index the compiler makes meanwhile is opened after it closes.
#include <QDialog>
#include <functional>
#include <memory>
#include <thread>

#include "core/FidoAddr.h"
#include "nodelist/NodelistSearch.h"

class QAction;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeView;
class TNodelistLookup;
class TNodelistResultsModel;
class TThreadCalls;

// A result the user chose for one of the context menu's entries.
struct TNodeChoice {
  TFidoAddr Address;
  QString Name;   // the system's name
  QString Sysop;
  QString Remark;  // an address book line saying whose system it is
  QString Phone;   // as the list has it ("-Unpublished-" too)
  QString Flags;   // the rest of the list line after the rate
};

class TNodelistLookupWindow : public QDialog {
  Q_OBJECT
public:
  // The results' context menu entries; each shows only when it is set.
  struct TNodeActions {
    std::function<void(const TNodeChoice&)> AddContact;    // "In das &Adressbuch aufnehmen"
    std::function<void(const TNodeChoice&)> RequestFiles;  // "Dateien &anfordern ..."
    std::function<void(const TNodeChoice&)> AddMailbox;    // "In &Mailboxen aufnehmen"
  };

  explicit TNodelistLookupWindow(TNodelistLookup& reader, QWidget* parent = nullptr);
  ~TNodelistLookupWindow() override;

  void SetNodeActions(TNodeActions actions);
  // The focused result; none (zero address) without one.
  TNodeChoice FocusedNode() const;

  // The criteria the next search uses (a caller's address parts or sysop).
  void SetCriteria(const TSearchCriteria& criteria);
  TSearchCriteria Criteria() const;
  void StartSearch();
  bool Searching() const { return searching_; }

  // Select mode: modal, with "Ok" and "Abbruch"; true when closed with "Ok".
  bool SelectNode(const QString& caption);
  TFidoAddr SelectedAddress() const { return selectedAddress_; }
  QString SelectedSysop() const { return selectedSysop_; }

  // The results as the list shows them (for callers and tests).
  const TNodelistResultsModel& Results() const { return *model_; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  enum class TDetailSearch { Address, Name, Sysop, Location };
  // Searches for the focused result's value of `what`: its system name,
  // sysop or location anywhere, or its node with all its points.
  void SearchForDetail(TDetailSearch what);
  void Finished(std::vector<int> found);
  void ShowDetails();
  // The focused result's row; -1 without one.
  int FocusedRow() const;
  void ResetCriteria();
  void Retranslate();

  TNodelistLookup& reader_;
  TNodelistResultsModel* model_;
  TThreadCalls* calls_;
  QSpinBox *zone_, *net_, *node_, *point_;
  QLineEdit *name_, *sysop_, *location_, *flags_;
  QGroupBox* resultsGroup_;
  QTreeView* list_;
  QLineEdit *detailAddress_, *detailName_, *detailSysop_, *detailLocation_, *detailPhone_, *detailRate_;
  QLabel* detailFlags_;
  QDialogButtonBox* okRow_;
  QPushButton* ok_;
  bool searching_ = false;
  bool restart_ = false;
  bool selectMode_ = false;
  TFidoAddr selectedAddress_;
  QString selectedSysop_;
  TNodeActions actions_;
  QAction* addContact_;
  QAction* requestFiles_;
  QAction* addMailbox_;
  std::jthread search_;
};

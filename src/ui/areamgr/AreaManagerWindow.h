#pragma once
// The window of one area manager (echo or file areas): the uplinks' areas
// in "Unbestellte Areas" and "Bestellte Areas" with uplink and description,
// moved between the two by double click, by "Bestellen" and "Abbestellen"
// (menu, tool bar, each list's context menu; every selected area) - a line
// below the lists says what sending does; sending the changes, "%LIST" to
// all active uplinks, reverting, searching, deleting and (echo areas)
// marking the existing echo areas as ordered. Closing only hides it.
//
// The window shows the manager as it is: it rebuilds its lists whenever the
// manager reports a change, and area lists merged during an import reach the
// manager on the user-interface thread, never under the window. The robots'
// passwords are never shown.
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TAreaList;
class TAreaManager;
class TLinkList;
class TsmlFormLangRes;

// What the window asks of the program.
struct TAreaManagerHooks {
  // False while the area list must not change (an import runs).
  std::function<bool()> CanChangeAreas;
  // New local areas were created: the configuration is saved, the folder tree rebuilt.
  std::function<void()> AreasCreated;
  // Netmails were stored into NETMAIL.
  std::function<void()> NetmailStored;
  // An uplink's robot settings changed (area list layout, sender, titles).
  std::function<void()> UplinksChanged = {};
  // The character set a list file is read in unless the user picks another.
  int DefaultCharset = 2;
};

class TAreaManagerWindow : public QMainWindow {
  Q_OBJECT
public:
  TAreaManagerWindow(TAreaManager& manager, const TLinkList& links, TAreaList& areas, TAreaManagerHooks hooks,
                     QWidget* parent = nullptr);
  ~TAreaManagerWindow() override;

  // The two views (for tests and the screenshot tour).
  QTreeWidget* UnlinkedView() const { return unlinked_; }
  QTreeWidget* LinkedView() const { return linked_; }
  void SendChanges();
  void RequestLists();
  void Revert();
  // Selects the next entry containing `text`; at the end asks whether to go on from the start.
  void FindNext(const QString& text);

private:
  void Rebuild();
  void Retranslate();
  void Move(QTreeWidgetItem* item, bool wanted);
  // "Bestellen" / "Abbestellen": every area selected in `view`.
  void MoveSelected(QTreeWidget* view, bool wanted);
  void UpdateMoveActions();
  void DeleteFocused();
  void Search();
  void MarkExisting();
  // "Neu ..." and "Arealiste hinzufügen ..." (ui/areamgr/AreaListCommands.h).
  void AddAreaTyped();
  void AddListFile();
  void ShowResult(int status, bool listRequest);
  QTreeWidget* FocusedView() const;

  TAreaManager& manager_;
  const TLinkList& links_;
  TAreaList& areas_;
  TAreaManagerHooks hooks_;
  TsmlFormLangRes* lang_ = nullptr;
  QTreeWidget* unlinked_ = nullptr;
  QTreeWidget* linked_ = nullptr;
  QLabel* unlinkedLabel_ = nullptr;
  QLabel* linkedLabel_ = nullptr;
  QLabel* status_ = nullptr;
  QAction* link_ = nullptr;
  QAction* unlink_ = nullptr;
  QAction* send_ = nullptr;
  QAction* searchAgain_ = nullptr;
  QString searchText_;
};

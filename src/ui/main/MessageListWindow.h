#pragma once
// The program's main window: the areas on the left, the messages of the
// current area as a flat list or as threads, and the reading pane. Closing
// it ends the program; the start and stop sequence around it lives in the
// desktop program.
//
// The rules (display list, sorting, threads, unread bookkeeping, deleting
// and catching up, command enabling) live in TAreaView, the message list
// commands and CommandStates; the window shows them.
// Every public slot runs on the user-interface thread; workers reach them
// with queued calls (QMetaObject::invokeMethod with Qt::QueuedConnection).
//
// The character set of the message shown may be forced ("Ansicht" >
// "Codierung"); the choice holds while that message stays shown, also across
// a refresh of the list, and is written into the message's index entry, so
// the list and a later reading show it the same way.
//
// The window speaks the current language (core/Language.h): its language
// resource (section "TMessageListWindow", form "MainForm") translates the
// menus and commands by name, the texts it composes come from its message
// list (MainTexts.h) and are composed again when the language changes. The
// menu "Ansicht" > "Sprache" lists the language files to choose from.
//
// The window puts its parts together: the actions, menus and tool bar
// (MainActions.h), the message pane with its column rules
// (MessageListPane.h), the import, export and poll with the work closing
// waits for (MailWorkController.h), and the outbound view (OutboundView.h).
// What each command does lives in MessageListWindowCommands.cpp.
#include <QMainWindow>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "msgbase/view/AreaView.h"
#include "msgbase/view/MessageListCommands.h"
#include "ui/areamgr/AreaAssistantHooks.h"
#include "ui/main/MainActions.h"
#include "ui/main/MailWorkController.h"
#include "ui/nodelist/NodelistLookupWindow.h"

class QAction;
class QLabel;
class QSplitter;
class QTreeView;
class QTreeWidget;
class QTabWidget;
class TAddAreaAssistant;
class TAreaList;
class TCharsetRegistry;
class TExportWindow;
class TMailerWindow;
class TMainSearch;
class TMessageListPane;
class TFolderTreeView;
class TContactsView;
class TGroup;
class TImportWindow;
class TLinkList;
class TMail;
class TMessageListModel;
class TNodelistLookup;
class TOpenEditors;
class TOutboundView;
class TPubLst;
class TReadingView;
class TSettings;
class TTBXCharsetSubmenu;
class TThreadModel;
class TUserNotifier;
class TVPTexts;
class TFilterList;
class TWinRegistry;

class TMessageListWindow : public QMainWindow {
  Q_OBJECT
public:
  // The lists and the character set registry outlive the window; the
  // window takes the area list's settings change callback for its run.
  TMessageListWindow(TAreaList& areas, const TLinkList& uplinks, const TVPTexts& textGroups,
                     TCharsetRegistry& charsets, TWinRegistry& registry, TSettings& settings,
                     QWidget* parent = nullptr);
  ~TMessageListWindow() override;

  // Writes the list layout, the sort order, the window placement and the
  // area shown into the configuration store (once, at the end of the run).
  void StoreLayout();
  // The area to show at the start: the one shown at the end of the last
  // run, while it exists, else NETMAIL.
  TArea* StartArea() const;
  // Closing waits until every tracked piece of work has ended (MailWorkController.h).
  template <class TWorkObject, class TSignal>
  void TrackWork(TWorkObject* work, TSignal finished, std::function<bool()> running) {
    mailWork_->TrackWork(work, finished, std::move(running));
  }
  void TrackWork(QThread* worker) { mailWork_->TrackWork(worker); }
  // The import, the export and the poll run through the mail-work
  // controller; until a setup is set, its command stays disabled.
  TMailWorkController* MailWork() const { return mailWork_; }
  using TImportSetup = TMailWorkController::TImportSetup;
  void SetImportSetup(TImportSetup setup);
  // "Import": starts a toss in the background unless one runs, with the
  // import window shown; when it has ended the folder tree is rebuilt and
  // the list refreshed, keeping the user's place.
  void StartImport() { mailWork_->StartImport(); }
  TImportWindow* ImportWindow() const { return mailWork_->ImportWindow(); }
  using TExportSetup = TMailWorkController::TExportSetup;
  void SetExportSetup(TExportSetup setup);
  // "Export": starts an export in the background unless one runs, and shows
  // the export window; when it has ended the list and the outbound view are
  // refreshed.
  void StartExport() { mailWork_->StartExport(); }
  TExportWindow* ExportWindow() const { return mailWork_->ExportWindow(); }
  // While there is no mailbox, "Pollen ..." stays disabled too.
  using TPollSetup = TMailWorkController::TPollSetup;
  void SetPollSetup(std::function<TPollSetup()> setup);
  // The uplinks or mailboxes changed: the commands that need them (the
  // poll among them) follow at once, not only when a menu is next opened.
  void UplinksChanged() { UpdateCommands(); }
  // "Pollen ...": the first mailbox, after a scan.
  void PollMailbox(int index) { mailWork_->PollMailbox(index); }
  // "Pollen bei Node ...": the nodelist lookup chooses the node, then it
  // is polled (a mailbox of its address first).
  void PollNode();
  TMailerWindow* MailerWindow() const { return mailWork_->MailerWindow(); }
  // The nodelist reader "Nodelistensuche ..." searches (it outlives the
  // window); until it is set, the command stays disabled.
  void SetNodelistReader(TNodelistLookup* reader);
  // What the nodelist lookup's results offer beside searching.
  void SetNodeActions(TNodelistLookupWindow::TNodeActions actions) { nodeActions_ = std::move(actions); }
  // "Nodelistensuche ...": the lookup window in browse mode, one at a time.
  void ShowNodelistSearch();
  // The lookup window searching for `address`.
  void ShowNodelistFor(const TFidoAddr& address);
  // The sender clicked in the reading pane: the lookup of the sender's
  // address, or of its boss node when the point is not listed; neither
  // listed: "Msg_NoNodelistEntryFor".
  void LookUpSender();
  // The receiver clicked: the lookup of systems whose sysop bears the
  // receiver's name (the destination address means nothing in echomail).
  void LookUpReceiver();
  TNodelistLookupWindow* NodelistWindow() const;
  // "Nicht senden" on the outbound view's current row: after the user
  // confirmed, the file leaves its node's send list; it stays on the disk
  // unless it would have gone after sending and the user also confirms
  // deleting it. Another program holding the node's busy flag is told and
  // nothing changes.
  void RemoveFromOutbound();
  // The address book the contacts view shows and the contact commands and
  // editors use (it outlives the window); until it is set, those commands
  // stay disabled. Every change of it is saved into the configuration at
  // once (SaveConfiguration).
  void SetContacts(TGroup& book);
  TContactsView* ContactsView() const { return contacts_; }
  // The import filters "Absender zukünftig filtern" and "Betreff zukünftig
  // filtern" append to (none: the commands do nothing). After the user
  // agreed, each adds a filter that deletes mail of the shown message's
  // sender (the whole name) or subject (without its reply mark) in the
  // current area, and the configuration is written; while an import runs,
  // which reads the list, the user is told and nothing changes.
  void SetImportFilters(TFilterList* filters) { importFilters_ = filters; }
  void FilterFromNowOn(bool bySubject);
  // Where the window's questions and notes go (default: message boxes).
  void SetNotifier(TUserNotifier* notifier);
  TUserNotifier& Notifier() const { return *notifier_; }
  // The search assistant and the search in the message shown.
  TMainSearch& Search() const { return *search_; }

  // What the configuration commands need of the program; until it is set,
  // "Optionen ..." stays disabled and nothing is saved early.
  struct TConfigurationHooks {
    QWidget* SettingsWindow = nullptr;        // shown by "Optionen ..."; hidden, not closed, by the user
    std::function<void()> SaveConfiguration;  // writes the store file now; throws EHarbinet on failure
  };
  void SetConfigurationHooks(TConfigurationHooks hooks);
  // Writes the configuration now, so that a crash later loses no change of
  // the lists; a failure is told to the user.
  void SaveConfiguration();
  // The add-area assistant of the run, on its first page, in front.
  void ShowAddAreaAssistant();
  TAddAreaAssistant* AddAreaAssistant() const { return addArea_; }
  // What an assistant that deletes areas asks of this window: the area shown
  // is given up for NETMAIL, an import refuses, the folder tree follows.
  TAreaReleaseHooks AreaReleaseHooks();

  TArea* CurrentArea() const { return area_; }
  // The message shown; none without one.
  const TMail* CurrentMail() const { return mail_.get(); }
  // The selected messages of the current area, read from it, in display order.
  std::vector<std::unique_ptr<TMail>> SelectedMails() const;
  int CurrentIndex() const { return current_; }
  const TAreaView& View() const { return view_; }
  QAction* Action(TMainCommand command) const { return actions_->Action(command); }
  TMainWindowState State() const;
  bool ThreadViewShown() const;
  QTreeView* MessageList() const { return listView_; }
  QTreeView* ThreadTreeView() const { return threadTree_; }
  QWidget* ReadingView() const;
  QWidget* FolderTree() const;
  QString StatusText() const;
  // The "Codierung" menu: "<Automatisch>" (code 0) and the character sets.
  TTBXCharsetSubmenu* EncodingMenu() const { return actions_->EncodingMenu(); }
  QString AreaDisplayName(const TArea* area) const;
  // The message editors the writing commands open.
  TOpenEditors* Editors() const { return editors_; }

public slots:
  void SelectArea(TArea* area);
  void GotoMessage(int index);
  void RefreshMessageList();
  // Shows the current message again in the reader colours and font of the
  // settings as they are now.
  void RedisplayMessage();
  void RefreshThreads();
  void RefreshAreaNode(TArea* area);
  void RebuildFolderTree();
  void RefreshOutboundView();
  // Makes the language file "lang_NAME.ini" of the language directory the
  // current language (a missing file: the built-in texts), so every open
  // window follows, and keeps NAME as the user's choice in the settings.
  void ApplyLanguage(const QString& name);

signals:
  // The window has agreed to close (editors closed, tracked work ended):
  // the run ends now, whatever other window is open.
  void Closed();

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The area's display mask as the list's filter; none while it is not active.
  TDisplayList::TFilter DisplayFilter() const;
  // The panes; each is made in one place so another widget can take over.
  QWidget* CreateFolderPane();
  QWidget* CreateMessagePane();
  QWidget* CreateReadingPane();
  void DisplayMessage(const TMail* mail);
  // GotoMessage with the forced character set the message is shown in.
  void ShowMessage(int index, std::optional<uint8_t> charset);
  void SetForcedCharset(std::optional<uint8_t> charset);

  void ConnectCommands();
  // The context menus of the message views and the reading pane (MessageListWindowMenus.cpp).
  void CreateContextMenus();
  // The contact commands (MessageListWindowContacts.cpp).
  void ConnectContactCommands();
  void NewContact();
  void WriteToContact();
  void DeleteContact();
  void ShowContactProperties();
  // "Absender zum Adressbuch hinzufügen" for the selected messages.
  void AddSendersToContacts();
  // Composes the window's texts from the message list again.
  void Retranslate();
  // The texts that follow the current area: its name in the bar and the
  // window's title, the compact rows' address pattern.
  void ShowAreaTexts();
  void RestoreLayout();
  void UpdateCommands();
  void UpdateStatusLine();
  // A fresh profile's empty list says how the first mail comes in.
  void UpdateEmptyHint();
  // Keeps the restored window within the screen's available area.
  void ClampToScreen();
  void SetThreadView(bool threads);
  void SetReadingRight(bool right);
  void SetSort(TSortKey key, bool descending);
  void OnCurrentRowChanged(const QModelIndex& index);
  void SelectInViews(int index);
  std::vector<int> SelectedIndexes() const;
  void SelectIndexes(const std::vector<int>& indexes);
  void ChangeFlags(const std::vector<int>& indexes, uint16_t mask, TFlagOp op);
  // Brings the rows, the thread sums, the folder counts and the status line
  // in step after the view's flags changed.
  void ShowChangedFlags(std::span<const int> indexes, std::span<const int> tops);
  void ShowIndex(int index);

  void DeleteSelected();
  void MarkAllRead();
  void CatchUpAreas();
  // Maintenance of the areas selected in the folder tree, in its progress window.
  void MaintainAreas();
  // A maintenance run changed `area`: its entry and, when shown, its list.
  void AreaMaintained(TArea* area);
  // Messages of the shown area dropped onto `target`: copied (Ctrl held) or
  // moved there through the transfer dialog.
  void TransferMessages(TArea* target, const QList<int>& indexes, bool copy);
  // The shown area's place in the area list, -1 for none.
  int AreaPosition() const;
  void NextArea();
  // The next area with unread messages after the shown one, in the folder
  // tree's order with the internal collections last (UnreadAreaOrder.h),
  // showing its first unread message; the status line says so when there is none.
  void NextUnreadArea();
  // The next message with `flags` in the order the active view shows
  // (NextWithFlags). For unread mail, at the end of the area the status line
  // says so first, and asked again, it goes on to the next area with unread.
  void ShowNextWith(uint16_t flags);
  // Space in the message views and the reading pane: the reading pane's
  // next page while the message goes on below, else the next unread message.
  void ReadOn();
  bool IsReadOnKey(QObject* watched, QEvent* event) const;
  // Takes the last delete of the shown area back (Edit > Undo).
  void UndoDelete();
  // The single keys of reading and their commands, in a box.
  void ShowReadingKeys();
  void ToggleMarked();
  // "Codierung": the message shown in `code` (0: its own), written into its entry.
  void ChooseEncoding(int code);
  // Writes `code` into the index entries, or with none rebuilds them from
  // the stored messages; then the threads and the list are built again.
  void WriteEntryCharsets(const std::vector<int>& indexes, std::optional<uint8_t> code);
  void ShowAreaProperties();
  // "Nachrichtenordner löschen": the deletable areas chosen in the folder
  // tree, through the kill-area assistant.
  void DeleteAreas();
  void OpenDirectory(const std::string& path);
  // A writing command: the draft for the message shown (and what the reading
  // pane shows of it) in a new editor, or the reason there is none.
  void Compose(TMainCommand command);

  // What the user looks at in the message pane and the reading pane, kept
  // across a refresh of the list.
  struct TViewPlace {
    std::vector<int> Selected;
    int TopIndex = -1;  // area index of the first visible row
    // For each expanded thread node: a message of it, and whether the node
    // is that message's topic.
    std::vector<std::pair<int, bool>> Expanded;
    int Shown = -1;
    std::optional<uint8_t> Charset;  // forced for the message shown
    int ReadingScroll = 0;
  };
  TViewPlace SavePlace() const;
  void RestorePlace(const TViewPlace& place);

  TAreaList& areas_;
  const TLinkList& uplinks_;
  const TVPTexts& textGroups_;
  TCharsetRegistry& charsets_;
  TWinRegistry& registry_;
  TSettings& settings_;
  std::unique_ptr<TUserNotifier> boxNotifier_;
  TUserNotifier* notifier_;

  TAreaView view_;
  TArea* area_ = nullptr;
  int current_ = -1;
  std::unique_ptr<TMail> mail_;
  bool readingRight_ = false;
  int syncing_ = 0;  // selection changes made by the window itself
  TMainActions* actions_ = nullptr;
  TMailWorkController* mailWork_ = nullptr;
  TNodelistLookup* nodelist_ = nullptr;
  QPointer<TNodelistLookupWindow> nodelistWindow_;
  TNodelistLookupWindow::TNodeActions nodeActions_;
  TConfigurationHooks configuration_;
  TFilterList* importFilters_ = nullptr;
  TAddAreaAssistant* addArea_ = nullptr;
  TOpenEditors* editors_ = nullptr;
  TMainSearch* search_ = nullptr;

  TMessageListModel* listModel_ = nullptr;
  TThreadModel* threadModel_ = nullptr;
  QSplitter* mainSplitter_ = nullptr;
  QSplitter* contentSplitter_ = nullptr;
  QTabWidget* sideTabs_ = nullptr;
  TFolderTreeView* folderTree_ = nullptr;
  TContactsView* contacts_ = nullptr;
  TOutboundView* outbound_ = nullptr;
  TMessageListPane* messagePane_ = nullptr;
  QTreeView* listView_ = nullptr;
  QTreeView* threadTree_ = nullptr;
  TReadingView* readingView_ = nullptr;
  QLabel* statusText_ = nullptr;
  // Where the status line told that the area has no more unread mail: the
  // area and the message shown then.
  std::optional<std::pair<const TArea*, int>> unreadEndTold_;
  // What the last delete in the shown area removed, for as long as the area
  // stays shown.
  std::vector<TRemovedMessage> lastDeleted_;
};

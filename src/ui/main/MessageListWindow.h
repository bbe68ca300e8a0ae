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
#include <QMainWindow>
#include <QPointer>
#include <QThread>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "mailer/MailerCall.h"
#include "msgbase/view/AreaView.h"
#include "tosser/ExportRun.h"
#include "tosser/TossRun.h"
#include "ui/areamgr/AreaAssistantHooks.h"
#include "ui/main/MainCommands.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTabWidget;
class TAddAreaAssistant;
class TAreaList;
class TCharsetRegistry;
class TExportWindow;
class TMailerWindow;
class TFolderTreeView;
class TImportWindow;
class TLinkList;
class TMail;
class TMessageListModel;
class TNodelistLookup;
class TNodelistLookupWindow;
class TOpenEditors;
struct TOutboundListing;
class TPubLst;
class TReadingView;
class TSettings;
class TTBXCharsetSubmenu;
class TThreadModel;
class TUserNotifier;
class TVPTexts;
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

  // Writes the list layout, the sort order and the window placement into
  // the configuration store (once, at the end of the run).
  void StoreLayout();
  // Closing waits until every tracked piece of work has ended: `running`
  // tells whether it still runs, and the signal `finished` of `work`, after
  // which `running` is false, brings the close back.
  template <class TWorkObject, class TSignal>
  void TrackWork(TWorkObject* work, TSignal finished, std::function<bool()> running) {
    work_.push_back({work, std::move(running)});
    connect(work, finished, this, &TMessageListWindow::OnWorkFinished, Qt::QueuedConnection);
  }
  void TrackWork(QThread* worker) {
    TrackWork(worker, &QThread::finished, [worker] { return !worker->isFinished(); });
  }
  // Builds the configuration and context of one import from the current
  // settings; until it is set, "Import" stays disabled.
  using TImportSetup = std::function<std::pair<TTossConfig, TTossContext>()>;
  void SetImportSetup(TImportSetup setup);
  // "Import": starts a toss in the background unless one runs, with the
  // import window shown; when it has ended the folder tree is rebuilt and
  // the list refreshed, keeping the user's place.
  void StartImport();
  TImportWindow* ImportWindow() const { return importWindow_; }
  // Builds the configuration and context of one export from the current
  // settings; until it is set, "Export" stays disabled.
  using TExportSetup = std::function<std::pair<TExportConfig, TExportContext>()>;
  void SetExportSetup(TExportSetup setup);
  // "Export": starts an export in the background unless one runs, and shows
  // the export window; when it has ended the list and the outbound view are
  // refreshed.
  void StartExport();
  TExportWindow* ExportWindow() const { return exportWindow_; }
  // What a poll needs of the current settings: the session setup and the
  // mailboxes as targets, in their order; until it is set, or while there
  // is no mailbox, "Pollen ..." stays disabled.
  struct TPollSetup {
    TMailerSetup Setup;
    TCallOptions Options;
    std::vector<TPollTarget> Mailboxes;
  };
  void SetPollSetup(std::function<TPollSetup()> setup);
  // "Pollen ...": the first mailbox. A poll always follows a scan: the
  // export starts (unless it runs already) and the poll starts when it has
  // ended, in the mailer window.
  void PollMailbox(int index);
  TMailerWindow* MailerWindow() const { return mailerWindow_; }
  // The nodelist reader "Nodelistensuche ..." searches (it outlives the
  // window); until it is set, the command stays disabled.
  void SetNodelistReader(TNodelistLookup* reader);
  // "Nodelistensuche ...": the lookup window in browse mode, one at a time.
  void ShowNodelistSearch();
  // "Nicht senden" on the outbound view's current row: after the user
  // confirmed, the file leaves its node's send list; it stays on the disk
  // unless it would have gone after sending and the user also confirms
  // deleting it. Another program holding the node's busy flag is told and
  // nothing changes.
  void RemoveFromOutbound();
  // Where the window's questions and notes go (default: message boxes).
  void SetNotifier(TUserNotifier* notifier);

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
  int CurrentIndex() const { return current_; }
  const TAreaView& View() const { return view_; }
  QAction* Action(TMainCommand command) const { return actions_[static_cast<size_t>(command)]; }
  TMainWindowState State() const;
  bool ThreadViewShown() const { return threadView_; }
  QTreeView* MessageList() const { return listView_; }
  QTreeView* ThreadTreeView() const { return threadTree_; }
  QWidget* ReadingView() const;
  QWidget* FolderTree() const;
  QString StatusText() const;
  // The "Codierung" menu: "<Automatisch>" (code 0) and the character sets.
  TTBXCharsetSubmenu* EncodingMenu() const { return encodingMenu_; }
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

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The panes; each is made in one place so another widget can take over.
  QWidget* CreateFolderPane();
  QWidget* CreateMessagePane();
  QWidget* CreateReadingPane();
  void DisplayMessage(const TMail* mail);
  // GotoMessage with the forced character set the message is shown in.
  void ShowMessage(int index, std::optional<uint8_t> charset);
  void SetForcedCharset(std::optional<uint8_t> charset);

  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  // A poll menu ("MnPoll"), filled with the mailboxes each time it opens.
  QMenu* AddPollMenu(QMenu* menu);
  void FillLanguageMenu();
  void ConnectCommands();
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
  void UpdateSortControls();
  void UpdateCompact();
  // Shares the list's width out (ListColumnFit.h) after a resize or a change
  // of the shown columns.
  void FitColumns();
  // The column state with the widths the user chose, not the shrunk ones.
  QByteArray ColumnState();
  // The list header's menu: a check for each column that may be hidden.
  void ShowColumnMenu(const QPoint& position);
  // Keeps the restored window within the screen's available area.
  void ClampToScreen();
  void SetThreadView(bool threads);
  void SetReadingRight(bool right);
  void SetSort(TSortKey key, bool descending);
  void OnHeaderClicked(int section);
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
  void NextArea();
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
  void OnWorkFinished();
  bool WorkRunning();
  // An import or an export reads and writes the areas.
  bool MailRunning() const;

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
  TSortKey sortKey_ = TSortKey::DateWritten;
  bool sortDescending_ = true;
  bool threadView_ = false;
  bool readingRight_ = false;
  bool compact_ = false;
  int syncing_ = 0;  // selection changes made by the window itself
  bool closing_ = false;
  struct TWork {
    QPointer<QObject> Object;
    std::function<bool()> Running;
  };
  std::vector<TWork> work_;
  TImportWindow* importWindow_ = nullptr;
  TImportSetup importSetup_;
  TExportWindow* exportWindow_ = nullptr;
  TExportSetup exportSetup_;
  TMailerWindow* mailerWindow_ = nullptr;
  std::function<TPollSetup()> pollSetup_;
  std::optional<TPollSetup> pollAfterScan_;  // the setup's one mailbox
  TNodelistLookup* nodelist_ = nullptr;
  QPointer<TNodelistLookupWindow> nodelistWindow_;
  std::shared_ptr<TOutboundListing> outboundListing_;  // what the outbound view shows
  TConfigurationHooks configuration_;
  TAddAreaAssistant* addArea_ = nullptr;
  TOpenEditors* editors_ = nullptr;

  std::array<QAction*, MainCommandCount> actions_{};
  TMessageListModel* listModel_ = nullptr;
  TThreadModel* threadModel_ = nullptr;
  QSplitter* mainSplitter_ = nullptr;
  QSplitter* contentSplitter_ = nullptr;
  QTabWidget* sideTabs_ = nullptr;
  TFolderTreeView* folderTree_ = nullptr;
  QTreeWidget* contacts_ = nullptr;
  QTreeWidget* outbound_ = nullptr;
  QWidget* messagePane_ = nullptr;
  QStackedWidget* messageStack_ = nullptr;
  QTreeView* listView_ = nullptr;
  QTreeView* threadTree_ = nullptr;
  TReadingView* readingView_ = nullptr;
  QLabel* areaLabel_ = nullptr;
  QLabel* statusText_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QToolButton* sortButton_ = nullptr;
  QToolButton* sortDirButton_ = nullptr;
  QToolButton* filterButton_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  TTBXCharsetSubmenu* encodingMenu_ = nullptr;
  QActionGroup* languageGroup_ = nullptr;
  QByteArray listColumns_;  // the column state while the compact rows hide it
  std::array<int, 8> columnWants_{};  // the user's widths of the columns that give way
  int fitting_ = 0;                   // column widths set by the window itself
  QMenu* columnMenu_ = nullptr;
};

#pragma once
// The window one message is written or changed in. It shows a draft (made by
// the composition commands) and reads the user's changes back into it; any
// number of editors may be open, each a window of its own.
//
// Guarantees:
// - No area lock is held while a person types. "Senden" checks and builds
//   the message on this thread, then stores it on a worker that waits for
//   the area locks; meanwhile the window says it is saving and takes no
//   input, and the result comes back through the window's thread calls.
// - A save that stores nothing keeps the window open with everything typed
//   and names the reason beside "Senden"; a character set that cannot hold
//   the text is named with the character before anything is stored, and
//   UTF-8 is offered.
// - A stored message closes the window and is announced (Stored) for every
//   area that got it; a change whose old message went meanwhile is stored
//   as a new one and said so.
// - The template's name macros ("Hallo %newdestfirst,") are shown filled
//   and follow the receiver and sender names until the user changes the line.
// - Closing with changes offers to save the draft (stored as unsent mail,
//   as "Senden" does), to discard it or to go on writing, the default; the
//   window's placement is kept in "Forms\MessageEditor".
//
// The window speaks the current language: its language resource (section
// "TMessageEditor") names the fixed texts, the rest comes from EditorTexts.h.
#include <QMainWindow>
#include <thread>
#include <vector>

#include "areamgr/LinkUplinkSource.h"
#include "msgbase/compose/Draft.h"
#include "msgbase/storage/Area.h"
#include "ui/common/ThreadCalls.h"
#include "ui/editor/EditorContext.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class TEntryReason;
class TMailTextEdit;
class TQuoteHighlighter;
class TTBXCharsetSubmenu;
struct TSaveResult;
class TEditorSearch;
class TUserNotifier;

class TMessageEditor : public QMainWindow {
  Q_OBJECT
public:
  // `context` outlives the window.
  TMessageEditor(const TEditorContext& context, TDraft draft, QWidget* parent = nullptr);
  ~TMessageEditor() override;
  // Find and replace in the text.
  TEditorSearch& Search() const { return *search_; }

  // Shows the window where it was last (maximised the first time) with the
  // focus in the draft's field.
  void ShowEditor();
  // The draft with the user's changes.
  TDraft Draft() const;
  // "Senden": checks, then stores in the background.
  void Send();
  bool Saving() const { return saving_; }
  bool Modified() const { return modified_; }
  // Inserts the text file at `path`, decoded from `charset`, at the caret;
  // a file that is not text is inserted only when the user says so.
  void InsertTextFile(const QString& path, uint8_t charset);
  // The editor colours, font and quote colour of the settings as they are now.
  void ApplyAppearance();
  // "Anhang ...": the file at `path` goes with the netmail (the subject is
  // its path; Crash and Attach are checked). A path that does not fit the
  // stored subject is refused with the reason; false then.
  bool AttachFile(const QString& path);
  // "Datei UUEncoded": the file at `path` uuencoded at the caret; a file
  // over the limit or unreadable is refused with the reason; false then.
  bool InsertUUEncodedFile(const QString& path);
  // The receiver lookup: the nodelist lookup in select mode, searching for
  // the receiver name; the chosen node becomes receiver address and name.
  void LookupReceiver();
  QAction* AttachAction() const { return attach_; }
  QToolButton* LookupButton() const { return lookup_; }
  // The contacts menus of the receiver and of the reply address.
  QToolButton* ContactsButton() const { return contacts_; }
  QToolButton* EMailContactsButton() const { return emailContacts_; }

signals:
  // `area` got the message or one of its copies.
  void Stored(TArea* area);
  // The message is stored as unsent mail: `note` says where, and that the
  // next poll sends it, for the status line.
  void Sent(const QString& note);
  void SavingEnded();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void CreateActions();
  QWidget* CreateHeader();
  void FillAreaBoxes();
  void ShowDraft();
  void Retranslate();
  void UpdateLayout();
  void UpdateStatus();
  void UpdateCopiesSummary();
  void UpdateTitle();
  // Fills the template's name macros anew after a name changed, in the
  // lines that still read as they were filled (a line the user changed
  // stays as it is).
  void RefillTemplate();
  void MarkModified();

  void SetMode(TDraftMode mode);
  void SetUplink(std::optional<TDraftUplink> uplink);
  void SetCharset(uint8_t code);
  void AreaChosen(int row);
  void UplinkChosen(int row);
  void AddressTyped(const QString& text);
  void SelectWriteArea();
  // Runs `slot` ("undo", "copy" ...) in the focused field or the text.
  void InFocusedField(const char* slot);
  void DeleteLines();
  void ChooseTextFile(const char* caption, uint8_t charset);
  // Re-wraps the selection, or the whole text without one.
  void Reflow();
  void Rot13Selection();

  void SetSaving(bool saving);
  void SaveFinished(const TSaveResult& result);
  void ShowReason(const QString& reason);
  TUserNotifier& Notifier() const;

  const TEditorContext& context_;
  TLinkUplinkSource uplinks_;
  TDraft draft_;
  bool modified_ = false;
  bool saving_ = false;
  std::vector<std::string> storing_;  // the areas a running save stores into, the message's first
  std::vector<std::string> skipped_;  // copy areas without area or uplink

  QAction* send_ = nullptr;
  QAction* echomail_ = nullptr;
  QAction* netmail_ = nullptr;
  QAction* gateway_ = nullptr;
  QAction* crash_ = nullptr;
  QAction* attach_ = nullptr;
  QToolButton* lookup_ = nullptr;
  QToolButton* contacts_ = nullptr;
  QToolButton* emailContacts_ = nullptr;
  QComboBox* writeArea_ = nullptr;
  QComboBox* uplinkBox_ = nullptr;
  QLineEdit* origName_ = nullptr;
  QLineEdit* destName_ = nullptr;
  // The receiver a new echomail starts with ("All"); empty for other drafts.
  QString allReceiver_;
  // A template line with name macros and the text it is shown with now.
  struct TFilledLine {
    std::u16string Template;
    QString Shown;
  };
  std::vector<TFilledLine> filled_;
  QLineEdit* destAddress_ = nullptr;
  TEntryReason* addressReason_ = nullptr;
  QLabel* gatewayLabel_ = nullptr;
  QLineEdit* replyAddr_ = nullptr;
  QLineEdit* subject_ = nullptr;
  QWidget* copiesRow_ = nullptr;
  QLabel* copiesLabel_ = nullptr;
  QToolButton* copiesButton_ = nullptr;
  QLabel* copiesSummary_ = nullptr;
  QListWidget* copyAreas_ = nullptr;
  QLabel* originLabel_ = nullptr;
  QComboBox* origin_ = nullptr;
  QLabel* reason_ = nullptr;
  TMailTextEdit* text_ = nullptr;
  TEditorSearch* search_ = nullptr;
  TQuoteHighlighter* highlighter_ = nullptr;
  TTBXCharsetSubmenu* encodingMenu_ = nullptr;
  QLabel* statusEncoding_ = nullptr;
  QLabel* statusRow_ = nullptr;
  QLabel* statusCol_ = nullptr;

  // The worker posts its result through calls_, which therefore outlives it.
  TThreadCalls calls_;
  std::jthread worker_;
};

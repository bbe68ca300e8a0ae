#pragma once
// The main window's searching: the search assistant ("Nachrichten suchen
// ..."), whose hits open their messages here, and the search in the message
// shown ("Suchen in aktueller Nachricht ...", "Weitersuchen") through the
// shared find dialog, remembering text and options between searches.
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "msgbase/view/TextFind.h"

class QTextBrowser;
class TAreaList;
class TMessageListWindow;
class TSARForm;
class TSearchAssistent;
struct TSearchHit;

class TMainSearch : public QObject {
  Q_OBJECT
public:
  TMainSearch(TMessageListWindow& window, TAreaList& areas, QTextBrowser& reading);
  ~TMainSearch() override;

  // The assistant of the run, made on first use: a window of its own, not
  // kept above the main window (whose messages its hits open), first shown
  // over the main window's middle.
  TSearchAssistent& Assistant();
  bool Searching() const;
  // Shows the assistant with `areas` (names) checked.
  void ShowAssistant(const std::vector<std::string>& areas);
  // Selects the hit's area and shows its message, found by its key; says
  // so when the message is gone.
  void OpenHit(const TSearchHit& hit);
  // "Suchen in aktueller Nachricht ...": the find dialog with the last text.
  void FindInMessage();
  // "Weitersuchen": the last search again, or the dialog when there was none.
  void ContinueSearch();
  TSARForm* FindDialog() const { return findDialog_; }

private:
  void FindNext();

  TMessageListWindow& window_;
  TAreaList& areas_;
  QTextBrowser& reading_;
  TSearchAssistent* assistant_ = nullptr;
  TSARForm* findDialog_ = nullptr;
  // What the last search in the message looked for.
  std::optional<QString> lastText_;
  TFindOptions lastOptions_;
};

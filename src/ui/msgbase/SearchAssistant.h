#pragma once
// The search assistant ("Nachrichten Suchen"): criteria (texts, case,
// flags) and the areas to search beside the hits and the progress, so the
// criteria stay in view while hits show; the areas are named as the folder
// tree names them (AreaName), the hits' columns fit their texts, and one bar
// shows the progress over all areas. "&Neue Suche" clears the hits and
// keeps the criteria. The search runs on a thread of its own (MessageSearch.h), so
// the user goes on reading meanwhile; "&Abbrechen" stops it at once and
// keeps the hits found. A hit opens its message through OnOpen, which finds
// it by its key (it may have moved or gone since).
#include <QDialog>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "msgbase/search/MessageSearch.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class TArea;
class TAreaList;
class TThreadCalls;

class TSearchAssistent : public QDialog {
  Q_OBJECT
public:
  explicit TSearchAssistent(TAreaList& areas, QWidget* parent = nullptr);
  ~TSearchAssistent() override;

  // Shows the criteria page with the areas of the list, `checked` (names)
  // checked; the criteria stay as they were.
  void ShowFor(const std::vector<std::string>& checked);
  void StartSearch();
  void Abort();
  bool Searching() const { return searching_; }
  const std::vector<TSearchHit>& Hits() const { return hits_; }
  // The request the criteria make (texts applied when not empty).
  TSearchRequest Request() const;
  // The list's areas with their check state, in list order.
  QListWidget* AreaList() const { return areaList_; }
  QLineEdit* TextField(int which) const;  // 0 from, 1 to, 2 subject, 3 text

  // The assistant's composed texts in the current language.
  static QString Msg(std::string_view key, const std::vector<std::u16string>& args = {});

  // Called on a double click or Enter on a hit.
  std::function<void(const TSearchHit&)> OnOpen;
  // An area's name as the user sees it elsewhere; without, the list name.
  // Set before the first ShowFor.
  std::function<QString(const TArea&)> AreaName;

private:
  QString ShownName(const std::string& name) const;
  void FillAreas(const std::vector<std::string>& checked);
  void FitColumns();
  void AddHit(TSearchHit hit);
  void ShowProgress(const TSearchProgress& progress);
  void Finished(bool aborted);
  void NewSearch();
  void OpenCurrent();
  void Retranslate();
  void UpdateButtons();

  TAreaList& areas_;
  TThreadCalls* calls_;
  std::jthread worker_;
  bool searching_ = false;
  std::vector<TSearchHit> hits_;
  int areasToSearch_ = 0;

  QListWidget* areaList_;
  std::vector<QLineEdit*> texts_;
  QCheckBox* matchCase_;
  std::vector<std::pair<QCheckBox*, QCheckBox*>> flags_;
  QTreeWidget* results_;
  QProgressBar* progress_;
  QLabel* progressText_;
  QPushButton *search_, *newSearch_, *abort_;
};

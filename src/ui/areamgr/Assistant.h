#pragma once
// A step-by-step window: one page at a time above "< Zurück", "Weiter >"
// and "Abbrechen". A final page shows "Schließen" alone, which ends the
// window with OK; "Abbrechen" (or Escape) ends it with cancel.
//
// "Weiter >" goes to the next page that is not skipped, and only when the
// current page is complete and lets itself be left; "< Zurück" goes to the
// previous page that is not skipped and is never offered on the first page.
// While a page is being entered (a page that does its work then, and may
// go on to the next page by itself) every button is disabled and the window
// cannot be closed, so no work is cut off halfway. A page may refuse to be
// left while work elsewhere is busy: "Weiter >" then says why beside the
// buttons and stays.
//
// The buttons are named BtnBack, BtnNext, BtnCancel and BtnClose; the
// concrete window's language resource translates them by these names.
//
// A window that numbers its steps (ShowSteps) says above each page
// "Schritt 2 von 5", counting the pages that are not skipped; a page may
// carry a bold title of its own (AddTitle).
#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

class TAssistant : public QDialog {
  Q_OBJECT
public:
  int CurrentPage() const;
  // Does nothing while a page is being entered (also for the window's close box).
  void reject() override;

protected:
  explicit TAssistant(QWidget* parent);
  // A page called `objectName` with a vertical layout, and a word-wrapped
  // text on it.
  static QWidget* NewPage(const QString& objectName);
  static QLabel* AddText(QWidget* page, const QString& objectName, const QString& text);
  // A bold title at the top of the page.
  static QLabel* AddTitle(QWidget* page, const QString& objectName, const QString& text);
  // Numbers the steps in the label "LblStep" from now on; the window's
  // language resource must leave that label to it (IgnoreControls).
  void ShowSteps();
  // A progress bar called "Progress" below the page's texts.
  static QProgressBar* AddProgress(QWidget* page);
  // Appends `page`; returns its number (0, 1, ...).
  int AddPage(QWidget* page, bool final = false);
  // Shows the first page, as when the window is new.
  void ShowFirstPage();
  // Shows `page` and enters it (the way "Weiter >" does).
  void EnterPage(int page);
  // Enables the buttons anew; call it when a page's completeness changed.
  void UpdateButtons();

  // Runs when a page is entered going forward.
  virtual void PageEntered(int /*page*/) {}
  // Whether "Weiter >" may be pressed.
  virtual bool PageComplete(int /*page*/) const { return true; }
  // Whether the page is passed over in both directions.
  virtual bool PageSkipped(int /*page*/) const { return false; }
  // While `busy` holds, "Weiter >" on `page` shows `reason` (composed in
  // the current language) and stays.
  void RefuseWhileBusy(int page, std::function<bool()> busy, std::function<QString()> reason);

  void changeEvent(QEvent* event) override;

private:
  // The nearest page in `step` direction that is not skipped; -1 when none.
  int Neighbour(int step) const;
  void UpdateStep();
  void Next();
  void Back();

  QStackedWidget* pages_;
  std::vector<bool> final_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* cancel_;
  QPushButton* close_;
  QLabel* refusal_;
  QLabel* step_ = nullptr;  // made by ShowSteps
  int busyPage_ = -1;
  std::function<bool()> busy_;
  std::function<QString()> busyReason_;
  bool working_ = false;
};

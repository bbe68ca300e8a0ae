#pragma once
// The pages of the settings window: a list of their names ("PageControl")
// beside the page shown ("Pages"), so every page is one click away at any
// window size; a page taller than the window scrolls. Ctrl+Tab and
// Ctrl+PgDn show the next page, Ctrl+Shift+Tab and Ctrl+PgUp the previous
// one, both wrapping around, wherever the focus is inside the window.
#include <QWidget>

class QListWidget;
class QStackedWidget;

class TSettingsPageList : public QWidget {
  Q_OBJECT
public:
  explicit TSettingsPageList(QWidget* parent = nullptr);

  void AddPage(QWidget* page, const QString& title);
  int Count() const;
  // The page at `index` as added, or nullptr.
  QWidget* Page(int index) const;
  QString Title(int index) const;
  QWidget* CurrentPage() const;
  // Shows the page that is or holds `page`.
  void SetCurrentPage(QWidget* page);
  void SetCurrentIndex(int index);
  // Moves `step` pages on, wrapping around.
  void Step(int step);
  // The list as wide as its longest name; again after the names changed.
  void FitList();

private:
  QListWidget* list_;
  QStackedWidget* stack_;
};

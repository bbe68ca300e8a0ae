#pragma once
// A modeless properties window: its pages above the button row. "&OK" takes
// the shown values and closes when they were taken, "&Abbrechen" closes
// without taking them, "&Übernehmen" takes them and stays open; the buttons
// carry the object names BtnOK, BtnCancel and BtnApply, by which the
// concrete window's language resource translates them. "Übernehmen" is
// enabled by any change to an input on the pages (never by a language
// change) and disabled while the shown values are the stored ones. The
// window frees itself when it closes.
#include <QDialog>

class QPushButton;
class QTabWidget;

class TPropertiesWindow : public QDialog {
  Q_OBJECT
public:
  // Takes the shown values and disables "Übernehmen"; false (nothing taken)
  // when they cannot be read.
  bool Apply();

protected:
  explicit TPropertiesWindow(QWidget* parent, Qt::WindowFlags flags = Qt::WindowFlags());
  // Lays out `pages` above the buttons and watches every input on them;
  // "Übernehmen" starts disabled.
  void SetPages(QTabWidget* pages);
  void SetModified(bool modified);
  // Shows `window` in front; a `created` one first takes its size and the
  // middle of its screen.
  static void Present(TPropertiesWindow* window, bool created);
  // Stores the shown values; false (nothing stored) when they cannot be read.
  virtual bool Store() = 0;

private:
  QPushButton* apply_ = nullptr;
};

#pragma once
// The shared find dialog with optional replacement ("Suchen", "Suchen und
// Ersetzen"). Its owner does the searching through the three callbacks;
// the dialog only holds the texts and options. Closing or "Abbruch" hides
// it; the owner keeps it and destroys it with itself.
#include <QDialog>
#include <functional>

#include "msgbase/view/TextFind.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TSARForm : public QDialog {
  Q_OBJECT
public:
  enum class TMode { Search, Replace };

  explicit TSARForm(QWidget* parent = nullptr);

  void SetMode(TMode mode);
  TMode Mode() const { return mode_; }
  QString SearchText() const;
  void SetSearchText(const QString& text);
  QString ReplaceText() const;
  TFindOptions Options() const;
  void SetOptions(const TFindOptions& options);
  // A line under the fields, e.g. how many places "A&lles ersetzen" changed.
  void SetNote(const QString& text);

  std::function<void()> OnFindNext, OnReplace, OnReplaceAll;

  // The dialog's composed texts in the current language.
  static QString Msg(std::string_view key, const std::vector<std::u16string>& args = {});

private:
  void Retranslate();

  TMode mode_ = TMode::Search;
  QLineEdit *search_, *replace_;
  QLabel *replaceLabel_, *note_;
  QCheckBox *wholeWords_, *matchCase_;
  QPushButton *findNext_, *replaceOne_, *replaceAll_;
};

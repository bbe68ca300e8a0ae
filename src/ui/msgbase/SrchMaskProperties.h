#pragma once
// The editing window of a search request (display mask, maintenance mask):
// a scheme box, one row per text criterion (apply switch, pattern, "Groß/
// Klein", "Enthalten"), the dates written and arrived ("Egal", "In den
// letzten" N "Tagen", "Zwischen" two dates), one three-way choice per status
// flag, and "&OK", "&Abbrechen", "&Übernehmen". The rows follow the
// request's show switches.
//
// Applying writes every control into the request and emits Applied; a day
// count that is not a number is refused beside its field and nothing is
// applied. A date range's first or last day may stay empty ("no bound").
#include <QDialog>
#include <array>
#include <optional>

#include "msgbase/search/SearchRequest.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TSrchMaskProperties : public QDialog {
  Q_OBJECT
public:
  TSrchMaskProperties(const TSearchRequest& request, const QString& caption, QWidget* parent = nullptr);

  const TSearchRequest& Request() const { return request_; }
  // Takes the controls into the request; false (and nothing changes) when a
  // day count is not a number.
  bool ApplyChanges();

signals:
  void Applied(const TSearchRequest& request);

private:
  struct TTextRow {
    QCheckBox* Apply;
    QLineEdit* Pattern;
    QCheckBox* CaseSensitive;
    QCheckBox* Substring;
  };
  struct TDateRow {
    QRadioButton* Any;
    QRadioButton* Recent;
    QComboBox* Days;
    QLabel* DaysError;
    QRadioButton* Between;
    QDateEdit* Start;
    QDateEdit* End;
  };
  static constexpr size_t FlagCount = 7;

  TTextRow AddTextRow(QGridLayout* grid, int row, const char* name, const QString& caption, bool shown);
  QWidget* AddDateRow(TDateRow& dates, const char* name, const QString& caption);
  void Fill(const TSearchRequest& request);
  void FillFlags(uint32_t mask, uint32_t values);
  void FillDate(TDateRow& row, const TDateSearch& date);
  // The date criterion the row shows; none when its day count is not a number.
  std::optional<TDateSearch> DateOf(const TDateRow& row) const;
  std::optional<TSearchRequest> FromControls() const;
  void Changed();
  void SchemeChosen(int index);

  TSearchRequest request_;
  bool filling_ = false;
  QComboBox* scheme_;
  TTextRow origin_, destination_, subject_, text_;
  TDateRow written_, arrived_;
  std::array<QComboBox*, FlagCount> flags_{};
  QPushButton* apply_;
};

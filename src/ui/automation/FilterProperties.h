#pragma once
// The properties window of one Secretary filter (modeless, at most one per
// filter), caption "Eigenschaften von " + the filter's name. Pages:
// "Allgemeines" (the description, which is the filter's name in its list),
// "Kriterien" (sender with the "whole name only" switch, receiver,
// subject, text, target area, target area type; each field enabled only
// while its switch is on), "Aktionen" (copy, add to and remove from a
// group, external program, answer file, save file), "Original" (delete
// switch and six flag changes) and "Kopie" (forward switch and six flag
// changes). A flag change shows "set" when its bit is in the set mask,
// else "cleared" when it is in the reset mask, else "unchanged".
// "Übernehmen" writes everything back and renames the list entry.
#include <array>
#include <functional>

#include <QStringList>

#include "automation/FilterList.h"
#include "msgbase/model/MailHeader.h"
#include "ui/common/ObjectPropertiesWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// What the choices of the window offer: the area names and the address-book groups.
struct TFilterChoices {
  QStringList Areas;
  QStringList Groups;
};

class TFilterProperties : public TObjectPropertiesWindow<TFilter> {
  Q_OBJECT
public:
  // The six flags the window offers, in its order.
  static constexpr std::array<uint16_t, 6> OfferedFlags = {MailStatus::ToUser, MailStatus::Unread,
                                                           MailStatus::Hold,   MailStatus::Marked,
                                                           MailStatus::Imported, MailStatus::Unsent};

  // Shows the filter's window, creating it on first use. The shown values
  // are stored only while `mayStore` allows it (empty: always); it tells
  // the user why not.
  static TFilterProperties* ShowFor(TFilter& filter, TFilterList& list, const TFilterChoices& choices,
                                    std::function<bool()> mayStore = {}, QWidget* parent = nullptr);

private:
  // A switch and the field it enables.
  struct TSwitchedField {
    QCheckBox* Switch = nullptr;
    QWidget* Field = nullptr;
  };
  using TFlagChoices = std::array<QComboBox*, OfferedFlags.size()>;
  // The rows that show one field of the filter each, for showing and storing alike.
  template <class TValue>
  struct TRow {
    TSwitchedField* Field;
    bool* On;
    TValue* Value;
  };
  struct TMaskRow {
    TFlagChoices* Choices;
    uint16_t* Set;
    uint16_t* Reset;
  };
  struct TRows {
    std::array<TRow<std::u16string>, 8> Texts;
    std::array<TRow<std::string>, 3> Paths;
    std::array<TMaskRow, 2> Masks;
  };

  TFilterProperties(TFilter& filter, TFilterList& list, const TFilterChoices& choices,
                    std::function<bool()> mayStore, QWidget* parent);
  void ShowValues(TFilter& filter) override;
  bool StoreValues(TFilter& filter) override;
  QString CaptionName(const TFilter& filter) const override;
  void Retranslate() override;

  QWidget* BuildGeneralPage();
  QWidget* BuildCriteriaPage(const TFilterChoices& choices);
  QWidget* BuildActionsPage(const TFilterChoices& choices);
  QWidget* BuildFlagsPage(const QString& prefix, QCheckBox*& first, TFlagChoices& flags);
  void FillFlagChoices(TFlagChoices& flags);
  TRows Rows(TFilter& filter);

  TFilterList& list_;
  std::function<bool()> mayStore_;
  QLineEdit* desc_;
  TSwitchedField orig_, dest_, subj_, text_, area_, type_;
  QCheckBox* wholeOrig_;
  TSwitchedField copy_, add_, rem_, launch_, answer_, save_;
  QCheckBox* kill_;
  QCheckBox* forward_;
  TFlagChoices origFlags_, copyFlags_;
};

#pragma once
// The properties window of one auto-send job (modeless, at most one per
// job), caption "Eigenschaften von " + the job's name.
//
// Page "Allgemeines": " Beschreibung " (the name), " Abschicken " (every n
// "Tage", "am" d "jeden Monats", or "am" d and a month: only the chosen
// mode's inputs are enabled), "Aktiv", and " Zeitplan " with "Letzter
// Termin:" and "Nächster Termin:", computed afresh from the shown values on
// every change, and "Jetzt senden".
// Page "Nachricht": " Zielarea ", " Empfänger " ("Person" with a name
// offered from the address book's contacts and an address, or "Mailingl."
// with one of its groups), " Betreff " and " Text (aus Datei) ".
//
// "Übernehmen" (enabled by a change) and "OK" store the shown values into
// the job and rename its list entry; a person's address that does not read
// as a FidoNet address (or is missing for a netmail or e-mail area) is
// refused, its reason shown beside the field as it is typed.
//
// "Jetzt senden" sends the shown values as a working copy at once, whatever
// "Aktiv" and the date say; the job takes back only the copy's "Last", so
// fields not yet stored stay as they are, shown and unstored. A busy area
// offers "Wiederholen" and "Abbrechen"; a job that cannot work as
// configured is named as the engine reports it.
//
// While the context's MayChange says no, nothing is stored or sent. The
// window closes itself when its job leaves the list, and follows the
// language.
#include <functional>
#include <vector>

#include "automation/AutoSendRun.h"
#include "core/PubLst.h"
#include "ui/common/PropertiesWindow.h"

class QButtonGroup;
class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TAreaList;
class TEntryReason;
struct TContacts;

// What a job window works with; the lists outlive it.
struct TAutoSendWindowContext {
  TAutoSendJobs& Jobs;
  const TAreaList& Areas;
  const TContacts& Contacts;
  // Sends `copy` (the shown values of `job`) now; once it was sent `job`
  // holds the copy's "Last", in the configuration too. Empty: "Jetzt
  // senden" is disabled.
  std::function<TAutoSendOutcome(TAutoSendJob& job, TAutoSendJob copy)> SendNow = {};
  // False, after telling the user why, while the jobs must not change.
  // Empty: always true.
  std::function<bool()> MayChange = {};
  // Today, for the next date.
  std::function<TMsgDateTime()> Today = NowLocal;
};

// The texts of the job list and the job window in the current language
// (section "TAutoSendProperties").
QString AutoSendWindowText(const char* key, const QStringList& args = {});

class TAutoSendProperties : public TPropertiesWindow, private TPubLstView {
  Q_OBJECT
public:
  // Shows the job's window, creating it on first use.
  static TAutoSendProperties* ShowFor(TAutoSendJob& job, const TAutoSendWindowContext& context,
                                      QWidget* parent = nullptr);
  ~TAutoSendProperties() override;

  // How the window asks whether to try a busy area again and tells a
  // failure; tests replace them.
  std::function<bool(const QString& reason)> AskRetry;
  std::function<void(const QString& text)> ShowError;

protected:
  // A closed window is freed soon after: it is no job's window any more.
  void closeEvent(QCloseEvent* event) override;

private:
  TAutoSendProperties(TAutoSendJob& job, const TAutoSendWindowContext& context, QWidget* parent);
  QWidget* BuildGeneralPage();
  QWidget* BuildMessagePage();
  void ShowValues();
  bool Store() override;
  // The job with the shown values (and the shown "Last").
  TAutoSendJob Shown() const;
  // Only the chosen modes' inputs are enabled; the dates follow the values.
  void FollowInputs();
  void ShowDates();
  void SendNow();
  // The person's address as it will be stored; false when it is refused.
  bool ReceiverAddress(std::string& address) const;
  QString AddressFault(const QString& text) const;
  bool MayChange() const;
  void UpdateCaption();
  void Retranslate();
  // The job's list changed: the caption follows its name, and the window
  // closes when the job is gone.
  void Refill(const std::vector<std::u16string>& names) override;

  TAutoSendJob* job_;
  TAutoSendWindowContext context_;
  uint32_t last_ = 0;  // the shown last sending

  QLineEdit* name_;
  QButtonGroup* sendMode_;
  QSpinBox* days_;
  QSpinBox* monthDay_;
  QSpinBox* yearDay_;
  QComboBox* month_;
  QCheckBox* active_;
  QLabel* lastDate_;
  QLabel* nextDate_;
  QComboBox* area_;
  QButtonGroup* receiverMode_;
  QComboBox* receiver_;
  QLineEdit* address_;
  TEntryReason* addressReason_;  // "RecAddrReason"
  QComboBox* list_;
  QLineEdit* subject_;
  QLineEdit* text_;
};

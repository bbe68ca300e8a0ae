#pragma once
// The hatch assistant: sends one file into a file area of an uplink in five
// steps. "Hinweis" warns; "Datei wählen" takes the file (the next step only
// for a file that exists); "Originaldatei löschen ?" asks whether the file
// goes after sending; "Dateibeschreibung" shows the description, taken from
// the file_id.diz of an archive when the file is one (once per file chosen,
// so the user's edits stay), else "Keine Beschreibung"; "Mailbox und
// Parameter" names the uplink (the first at first), the area (the uplink's
// file areas the file area manager knows, or any name typed; never empty),
// the replaced file and the magic name. Entering "Fertig" hatches once
// (tosser/Hatch.h: the file and its TIC listed in the uplink's flow file)
// and says whether it worked; then only "Schließen" is offered.
//
// The window is not modal, frees itself when closed, and any number may
// be open. Its uplink box follows the uplink list while it is open.
#include <filesystem>
#include <functional>

#include "core/PubLst.h"
#include "ui/areamgr/Assistant.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class TAreaManager;
class TLinkList;
class TPckList;
class TSettings;

// What the assistant works with; all outlive it.
struct THatchContext {
  TLinkList& Uplinks;
  const TPubLst& Mailboxes;  // offered by the uplink's properties window
  const TAreaManager& FileAreas;
  const TPckList& Packers;
  const TSettings& Settings;  // the outbound and the default zone
  std::filesystem::path WorkRoot;  // where an archive is unpacked for its description
  std::function<void()> Hatched = {};  // the outbound changed
};

class THatchAss : public TAssistant, private TPubLstView {
  Q_OBJECT
public:
  enum { IntroPage, FilePage, KillPage, DescriptionPage, ParameterPage, DonePage };

  explicit THatchAss(THatchContext context, QWidget* parent = nullptr);
  ~THatchAss() override;

protected:
  void PageEntered(int page) override;
  bool PageComplete(int page) const override;

private:
  void Refill(const std::vector<std::u16string>& names) override;
  void Browse();
  void ExtractDescription();
  void FillAreas();
  void ShowUplinkProperties();
  bool Hatch();

  THatchContext context_;
  QLineEdit* filename_;
  QRadioButton* killYes_;
  QRadioButton* killNo_;
  QPlainTextEdit* description_;
  QLabel* extracting_;
  QComboBox* uplink_;
  QComboBox* area_;
  QLineEdit* replace_;
  QLineEdit* magic_;
  QLabel* success_;
  QLabel* failed_;
  std::filesystem::path described_;  // the file the description was taken from
};

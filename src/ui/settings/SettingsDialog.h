#pragma once
// The settings window "Optionen": created once, hidden when closed, shown
// again by "Optionen ...". Pages:
// - "Allgemein": the language (applied at once), the prototype area's
//   properties, which runs post reports, the default character set for new
//   messages (applied at once);
// - "Automatisierung": the auto-send jobs (SettingsListPages), maintenance
//   and optimisation at start and end, and whether the nodelist update
//   follows every import;
// - "Anzeige": the reading pane's and the editor's colours and fonts
//   (applied at once, to every open editor too);
// - "Filter": the import and the export filters, edited at once, each
//   filter's own properties window by "&Eigenschaften" or a double click;
// - "Nodelisten", "Pointlisten": the list definitions the nodelist update
//   and compiler read, edited at once;
// - "Packer", "Verbindungen", "Mailboxen": the lists, edited at once, each
//   entry's own properties window by "&Eigenschaften" or a double click;
//   "Verbindungen" also holds the e-mail gateway (SettingsGatewayGroup);
// - "Textgruppen": the text group page;
// - "Tosser": the import's choices, the default zone, the user's names and
//   the packet processors' command lines (for the running program only,
//   never stored);
// - "Verzeichnisse": the directories, taken at the next start (among them
//   the inbound for callers without a password, beside the inbound).
//
// Showing the window fills every page from the live values. "&OK" takes the
// shown values into the settings and writes the configuration at once
// (hooks.SaveConfiguration), so a crash later loses nothing; a directory
// that is no directory and cannot be made refuses it, its reason is shown
// beside its field as it is typed. "&Abbrechen" (or closing) takes nothing
// and gives back what was applied at once (language, default character set,
// colours, font) as it was when the window was shown. List edits are never
// undone: they are what the user did to the list.
//
// The lists the import reads (packers, mailboxes, uplinks) are not changed
// by adding, deleting or moving while hooks.WorkRunning() says an import
// runs, nor the filter lists or their filters while an import or an export
// runs; the user is told why. The last uplink is never deleted.
//
// The window follows the language (section TSettingsDialog).
//
// Each page is a class of its own (SettingsGeneralPage, SettingsAutomationPage,
// SettingsDisplayPage, SettingsListPages, TextGroupPage, SettingsTosserPage,
// SettingsDirectoriesPage); the window puts them together, fills them on
// showing, takes their values on "&OK" and gives back on "&Abbrechen" what
// they applied at once. The pages are listed beside the page shown
// (SettingsPageList).
#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "automation/AutoSendRun.h"
#include "core/Settings.h"

class TAreaList;
class TCharsetRegistry;
class TFilterList;
class TGroupList;
class TLinkList;
class TMBList;
class TNLData;
class TNetLink;
class TPacketProcessors;
class TPckList;
class TVPTexts;
class TWinRegistry;
struct TContacts;
struct TProfile;
class TSettingsDirectoriesPage;
class TSettingsListPage;
class TSettingsPageList;
class TSettingsPage;
class TTextGroupPage;

// What the window edits; all outlive it.
struct TSettingsLists {
  TSettings& Settings;
  TWinRegistry& Registry;
  TLinkList& Uplinks;
  TMBList& Mailboxes;
  TPckList& Packers;
  TVPTexts& TextGroups;
  TAreaList& Areas;
  TCharsetRegistry& Charsets;
  // Relative directories typed on "Verzeichnisse" lie in its data directory.
  const TProfile& Profile;
  TNLData& Nodelists;
  TNLData& Pointlists;
  TFilterList& ImportFilters;
  TFilterList& ExportFilters;
  // The address-book groups the filters' actions offer.
  TGroupList& Groups;
  // The auto-send jobs and the address book their receivers come from;
  // without both, "Automatisierung" shows no jobs.
  TAutoSendJobs* Jobs = nullptr;
  const TContacts* Contacts = nullptr;
};

// What the window asks of the rest of the program; any may be empty.
struct TSettingsHooks {
  std::function<void()> SaveConfiguration;                // writes the store file now (throws EHarbinet on failure)
  std::function<void(const std::string&)> ApplyLanguage;  // main window switches every window's language
  std::function<void()> RedisplayMessage;                 // reading pane and open editors take new colours/font/charset
  std::function<void()> AddLink;                          // opens the add-link assistant
  std::function<void(TNetLink&)> KillLink;                // opens the kill-link assistant for that uplink
  std::function<void()> AddArea;                          // shows the add-area assistant
  std::function<bool()> WorkRunning;                      // an import or an export (later: compile) is running
  TPacketProcessors* PacketProcessors = nullptr;          // the running program's; without, their fields are disabled
  // Sends a job's working copy now; the job takes its "Last", in the configuration too.
  std::function<TAutoSendOutcome(TAutoSendJob& job, TAutoSendJob copy)> SendJobNow;
  std::function<bool()> DueJobsRunning;  // the start-up run of due auto-send jobs works
};

class TSettingsDialog : public QDialog {
  Q_OBJECT
public:
  TSettingsDialog(TSettingsLists lists, TSettingsHooks hooks, QWidget* parent = nullptr);
  ~TSettingsDialog() override;

  // Takes the shown values, writes the configuration and hides; stays open
  // when a directory cannot be used or the configuration cannot be written.
  void accept() override;
  // Gives back what was applied at once and hides.
  void reject() override;

  // How the "Anzeige" buttons ask for a colour or a font: by default the
  // system dialogs; none when the user cancels. Tests replace them.
  std::function<std::optional<TColorValue>(TColorValue current)> ChooseColour;
  std::function<std::optional<TFontSetting>(const TFontSetting& current)> ChooseFont;

protected:
  void showEvent(QShowEvent* event) override;

private:
  // The values applied at once, as the window found them when shown.
  struct TAtOnce {
    std::string Language;
    int32_t DefaultMsgEncoding;
    TColorValue Background, Text, Quote, Kludge;
    TFontSetting Font;
    TColorValue EditorBackground, EditorText, EditorQuote;
    TFontSetting EditorFont;
  };

  void Retranslate();
  // False, after telling the user, while the jobs must not change.
  bool JobsMayChange();
  // Fills every page from the live values.
  void ShowValues();
  bool StoreValues();
  void Redisplay();
  // False, after telling the user, while an import reads the lists.
  bool ListsMayChange();

  TSettingsLists lists_;
  TSettingsHooks hooks_;
  TAtOnce shown_{};

  TSettingsPageList* pageList_ = nullptr;
  // The pages of settings values, in their order; the directories among them.
  std::vector<TSettingsPage*> pages_;
  TSettingsDirectoriesPage* directories_ = nullptr;
  TSettingsListPage* uplinks_ = nullptr;
  TTextGroupPage* textGroups_ = nullptr;
};

#pragma once
// The windows of one desktop run over the settings model: the main window,
// the one settings window and the assistants that change the configuration,
// wired to each other and to the model. Every change an assistant makes to
// the uplinks or areas is written to the configuration at once, so a crash
// later loses nothing.
//
// A running nodelist update is stopped when the windows go.
//
// First start: a profile whose only uplink is the placeholder the program
// made (PlaceholderUplink.h) is guided through the add-link assistant right
// after the main window appears; the uplink made there takes the
// placeholder's place. Cancelling it leaves the program as it was.
#include "msgbase/text/CharsetRegistry.h"
#include "nodelist/NodelistLookup.h"
#include "ui/main/MessageListWindow.h"

class TAddLinkAssistant;
enum class TNextStep;
class TNetLink;
class TProcWin;
class TSettingsDialog;
class TSettingsModel;

class TDesktopWindows {
public:
  // The model is loaded and outlives the windows.
  explicit TDesktopWindows(TSettingsModel& model);
  ~TDesktopWindows();

  TMessageListWindow& Window() { return window_; }
  TSettingsDialog& SettingsDialog() { return *settings_; }
  // The nodelist processing window of the run, shown by "Nodelisten verarbeiten".
  TProcWin& ProcessingWindow() { return *processing_; }
  // Shows the main window with NETMAIL; with `guideFirstStart`, a profile
  // without an uplink of its own then gets the add-link assistant.
  void Show(bool guideFirstStart);
  // A new add-link assistant over `parent`, shown; it frees itself.
  TAddLinkAssistant* OpenAddLinkAssistant(QWidget* parent);
  // Sends the due auto-send jobs (AutoSendDue.h), a failure shown; the
  // jobs cannot be changed in the settings window meanwhile.
  void SendDueJobs();

private:
  // The echo and the file area manager's windows, shown by the main
  // window's commands; owned by the main window.
  void OpenAreaManagers();
  // The file request editor, opened by "Request ..." and "Dateien aus
  // Nachricht anfordern"; owned by the main window.
  void OpenFileReqEditor();
  // "Hatchen ...": a new hatch assistant, and "Nodelisten verarbeiten".
  void ConnectFileCommands();
  void KillLink(TNetLink& link);
  void LinkAdded(TNetLink& link);
  // A next step the add-link assistant offers after `link` was made.
  void DoNextStep(TNextStep step, TAddLinkAssistant& assistant, const TNetLink* link);

  TSettingsModel& model_;
  TCharsetRegistry charsets_;
  TNodelistLookup nodelist_;  // the index of "Paths" HBLists; outlives the windows
  TMessageListWindow window_;
  TSettingsDialog* settings_;  // owned by the main window
  TProcWin* processing_;       // owned by the main window; its update stops before the main window goes
  bool sendingDueJobs_ = false;
};

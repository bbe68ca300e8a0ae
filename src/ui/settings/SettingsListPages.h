#pragma once
// The list pages of the settings window: "Packer", "Verbindungen" and
// "Mailboxen", each a TSettingsListPage (SettingsListPage.h) over its list,
// edited at once, each entry's own properties window by "&Eigenschaften" or
// a double click.
//
// Adding, deleting and moving happen only while `mayChange` allows them (it
// tells the user why not). A new packer or mailbox starts with the built-in
// values and opens its properties window. Uplinks come and go through their
// assistants (hooks.AddLink, hooks.KillLink); the last uplink is never
// deleted, and the user is told so.
#include <functional>

#include "ui/settings/AutoSendProperties.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/SettingsListPage.h"

class TSettingsPackersPage : public TSettingsListPage {
  Q_OBJECT
public:
  TSettingsPackersPage(TPckList& packers, std::function<bool()> mayChange, QWidget* parent = nullptr);

private:
  static TActions Edits(TSettingsPackersPage* page, TPckList& packers, const std::function<bool()>& mayChange);
};

class TSettingsUplinksPage : public TSettingsListPage {
  Q_OBJECT
public:
  // The lists and hooks outlive the page.
  TSettingsUplinksPage(const TSettingsLists& lists, const TSettingsHooks& hooks, std::function<bool()> mayChange,
                       QWidget* parent = nullptr);

private:
  static TActions Edits(TSettingsUplinksPage* page, const TSettingsLists& lists, const TSettingsHooks& hooks,
                        const std::function<bool()>& mayChange);
};

class TSettingsMailboxesPage : public TSettingsListPage {
  Q_OBJECT
public:
  // The lists outlive the page.
  TSettingsMailboxesPage(const TSettingsLists& lists, std::function<bool()> mayChange, QWidget* parent = nullptr);

private:
  static TActions Edits(TSettingsMailboxesPage* page, const TSettingsLists& lists,
                        const std::function<bool()>& mayChange);
};

// The group " Autoversand " of the page "Automatisierung": "Hin&zufügen"
// appends a job "Neuer Autoversandjob" and opens its properties window;
// "&Löschen" removes the selected job (its open window closes); "&Hoch",
// "&Runter"; "&Sortieren" orders the jobs by name and selects none.
// Nothing changes while the context's MayChange says no.
class TSettingsJobsPage : public TSettingsListPage {
  Q_OBJECT
public:
  // The context's lists outlive the page.
  explicit TSettingsJobsPage(const TAutoSendWindowContext& context, QWidget* parent = nullptr);

private:
  static TActions Edits(TSettingsJobsPage* page, const TAutoSendWindowContext& context);
};

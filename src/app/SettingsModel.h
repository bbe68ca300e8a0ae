#pragma once
// The live configuration of one run: the configuration store, the top-level
// settings and every configuration list. LoadSettings reads them once at
// start-up and SaveSettings writes them back once at the end, each in its
// fixed order; a configuration list joins both orders at its own step.
// The duplicate checker over "Harbinet.Dupes" of the message base directory
// lives as long as the model: every import of the run shares it.
#include <memory>

#include "areamgr/LinkList.h"
#include "core/Profile.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "mailer/MBList.h"
#include "msgbase/AreaList.h"
#include "msgbase/TextGroupList.h"
#include "tosser/DupeChecker.h"
#include "tosser/PckList.h"

class TSettingsModel {
public:
  explicit TSettingsModel(TProfile profile);

  const TProfile& Profile() const { return profile_; }
  TWinRegistry& Registry() { return registry_; }
  TSettings& Settings() { return settings_; }
  const TSettings& Settings() const { return settings_; }
  TLinkList& Uplinks() { return uplinks_; }
  TMBList& Mailboxes() { return mailboxes_; }
  TVPTexts& TextGroups() { return textGroups_; }
  TPckList& Packers() { return packers_; }
  TAreaList& Areas() { return areas_; }
  // Exists once LoadSettings has run.
  TDupeChecker& Dupes() { return *dupes_; }

  // Reads the store file (missing: empty store) and loads everything.
  void LoadSettings();
  // Writes everything into the store and the store file (atomically), and
  // saves the duplicate ring.
  void SaveSettings();

private:
  TProfile profile_;
  TWinRegistry registry_;
  TSettings settings_;
  TLinkList uplinks_;
  TMBList mailboxes_;
  TVPTexts textGroups_;
  TPckList packers_;
  TAreaList areas_;
  std::unique_ptr<TDupeChecker> dupes_;
};

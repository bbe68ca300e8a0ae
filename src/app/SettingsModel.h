#pragma once
// The live configuration of one run: the configuration store, the top-level
// settings and every configuration list. LoadSettings reads them once at
// start-up and SaveSettings writes them back once at the end, each in its
// fixed order; a configuration list joins both orders at its own step.
// The duplicate checker over "Harbinet.Dupes" of the message base directory
// lives as long as the model: every import of the run shares it. From the
// moment the directories are known, the model holds the message base and
// the inbound against every other process (any profile) until it is gone.
//
// Threads: the model and everything it owns belong to the user-interface
// thread (in a headless command, its one thread). Workers get what they need
// through TossConfigFrom/TossContextFrom: copied values, and references to
// the area list and the duplicate checker under those classes' own rules;
// anything else they ask of the model (new areas, saving) runs on the
// user-interface thread through their view while they wait.
#include <memory>
#include <string>

#include "areamgr/AreaManager.h"
#include "areamgr/LinkUplinkSource.h"
#include "automation/AddressBook.h"
#include "automation/AutoAnswer.h"
#include "automation/AutoSendJob.h"
#include "automation/FilterList.h"
#include "automation/Secretary.h"
#include "areamgr/ArealistImport.h"
#include "areamgr/LinkList.h"
#include "core/DataLock.h"
#include "core/Profile.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "mailer/MBList.h"
#include "mailer/MailerCfg.h"
#include "msgbase/model/MsgSerial.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/TextGroupList.h"
#include "nodelist/NLData.h"
#include "outbound/PacketName.h"
#include "tosser/DupeChecker.h"
#include "tosser/PacketProcessor.h"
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
  TMailerCfg& Mailer() { return mailer_; }
  TVPTexts& TextGroups() { return textGroups_; }
  TPckList& Packers() { return packers_; }
  TAreaList& Areas() { return areas_; }
  // The echo and the file area manager, and the import's step that merges
  // the area lists of uplinks' robots into them.
  TAreaManager& EchoAreas() { return echoAreas_; }
  TAreaManager& FileAreas() { return fileAreas_; }
  TArealistStep& Arealists() { return arealists_; }
  TNLData& Nodelists() { return nodelists_; }
  TNLData& Pointlists() { return pointlists_; }
  // Exists once LoadSettings has run.
  TDupeChecker& Dupes() { return *dupes_; }
  // The Secretary's import and export filters, and the address book with its groups.
  TFilterList& ImportFilters() { return importFilters_; }
  TFilterList& ExportFilters() { return exportFilters_; }
  TContacts& Contacts() { return contacts_; }
  TAutoSendJobs& Jobs() { return jobs_; }
  // The uplinks as message composition sees them.
  const TUplinkSource& UplinkSource() const { return uplinkSource_; }
  // The import filters as the import's step (exists once LoadSettings has
  // run); its lists must stay unchanged while an import runs.
  TFilterStep& ImportSecretary() { return *importSecretary_; }
  // The export filters as the export's step, on the same terms.
  TFilterStep& ExportSecretary() { return *exportSecretary_; }
  // The packet processor commands, set for this run only (never stored).
  TPacketProcessors& PacketProcessors() { return packetProcessors_; }

  // Reads the store file (missing: empty store) and loads everything.
  // Throws EDataInUse, before any area is read, when another process works
  // on the message base or the inbound.
  void LoadSettings();
  // Closes every area, writes everything into the store and the store file
  // (atomically), and saves the duplicate ring.
  void SaveSettings();
  // The same while the program goes on: open areas stay open. Throws
  // EHarbinet (EIoError) when the store file cannot be written.
  void SaveConfiguration();

private:
  TProfile profile_;
  TDataLock dataLock_;  // held until every member below is gone
  std::unique_ptr<TSerialFile> serials_;  // in the message base, kept while it is held
  std::unique_ptr<TPacketNameSerial> packetNames_;  // in the outbound
  TWinRegistry registry_;
  TSettings settings_;
  TLinkList uplinks_;
  TMBList mailboxes_;
  TMailerCfg mailer_;
  TVPTexts textGroups_;
  TPckList packers_;
  TAreaList areas_;
  TAreaManager echoAreas_{TAreaKind::Echo, uplinks_};
  TAreaManager fileAreas_{TAreaKind::File, uplinks_};
  TAreaManagerStep arealists_{uplinks_, echoAreas_, fileAreas_};
  TNLData nodelists_;
  TNLData pointlists_;
  std::unique_ptr<TDupeChecker> dupes_;
  TPacketProcessors packetProcessors_;
  TFilterList importFilters_;
  TFilterList exportFilters_;
  TContacts contacts_;
  TAutoSendJobs jobs_;
  TLinkUplinkSource uplinkSource_{uplinks_};
  std::unique_ptr<TAnswerLog> answered_;
  std::unique_ptr<TSecretary> importSecretary_;
  std::unique_ptr<TSecretary> exportSecretary_;
};

// The user's line for a message base or inbound that another process works
// on (what LoadSettings throws), in the current language.
std::u16string DataInUseText(const EDataInUse& e);

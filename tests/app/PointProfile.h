#pragma once
// A started point profile for tests that run the program: the user's name,
// one uplink (2:240/5853, own address 2:240/5853.1), a text group with
// new-message templates, NETMAIL and the echo area RU.FIDO (CP866 by
// default), both fed by the uplink.
#include <filesystem>
#include <string>
#include <vector>

#include "areamgr/LinkList.h"
#include "automation/AutoSendJob.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/CharsetNames.h"
#include "msgbase/text/TextGroupList.h"

inline void CreatePointProfile(const std::filesystem::path& home) {
  TWinRegistry store;
  store.WriteString("Display", "Language", "Deutsch");
  TSettings settings;
  settings.Names = {"Anna Point"};
  settings.SaveNames(store);
  TLinkList links;
  auto link = TLinkList::NewDefaultLink();
  link->Sysop = u"Uplink Sysop";
  link->SysopAddress = {2, 240, 5853, 1};
  link->UplinkAddress = {2, 240, 5853, 0};
  links.AddLink(std::move(link));
  links.Save(store);
  TVPTexts texts;
  auto group = std::make_unique<TTextGroup>();
  group->Name = u"Gruppe";
  group->NewHeader = {u"Hallo %newdestfirst,", u""};
  group->NewFooter = {u"", u"Gruß %neworigfirst"};
  group->Origins = {u"Punkt im Grünen"};
  texts.AddTextGroup(std::move(group));
  texts.Save(store);
  TAreaList areas;
  std::filesystem::create_directories(home / "Msgbase");
  areas.Load(store, home / "Msgbase/", 1, 2);
  TArea* netmail = areas.FindByName("NETMAIL");
  TAreaSettings s = netmail->Settings();
  s.Uplink = 0;
  netmail->SetSettings(s);
  TArea* echo = areas.AddAreaSilently("RU.FIDO", "RU.FIDO", AreaType::Echomail, 0);
  s = echo->Settings();
  s.DefaultEncoding = meCP866;
  echo->SetSettings(s);
  areas.Save(store);
  store.Save(home / "harbinet.reg");
}

// Writes `list` as the profile's auto-send jobs.
inline void StoreJobs(const std::filesystem::path& home, const std::vector<TAutoSendJob>& list) {
  TAutoSendJobs jobs;
  for (const TAutoSendJob& job : list) jobs.AddJob(job);
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  jobs.Save(store);
  store.Save(home / "harbinet.reg");
}

// The first uplink's FileScan password (the file-echo robot's, "Pw" of TIC
// files).
inline void SetFileScanPassword(const std::filesystem::path& home, const std::string& password) {
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  TLinkList links;
  links.Load(store);
  links.Item(0)->FileScan = password;
  links.Save(store);
  store.Save(home / "harbinet.reg");
}

#pragma once
// The objects each properties window is tested with, in the lists they live
// in. Every subject opens its window (Open), changes one shown value
// (ChangeOneValue), tells whether that value reached the object
// (ValueStored), gives its list as the configuration stores it (Stored) and
// takes the object away (RemoveObject).
#include <memory>

#include <QSpinBox>

#include "TempDir.h"
#include "UiTestHelpers.h"
#include "areamgr/LinkList.h"
#include "core/WinRegistry.h"
#include "mailer/MBList.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "tosser/PckList.h"
#include "ui/areamgr/NetLinkProperties.h"
#include "ui/automation/FilterProperties.h"
#include "ui/mailer/MBProperties.h"
#include "ui/msgbase/AreaProperties.h"
#include "ui/tosser/PackerProperties.h"

// A mailbox with a number list and flags of every kind its window shows.
class TMailBoxSubject {
public:
  using TWindow = TMBProperties;
  TMailBoxSubject() {
    auto box = std::make_unique<TMailBox>();
    box->Name = u"Boss";
    box->Address.SetAsString("2:240/2188");
    box->Numbers = {"+49-30-1", "+49-30-2"};
    box->Flags = "CM,V32b,X75,INA:old.example,ITN:2323,XA";
    list.AddMailBox(std::move(box));
  }
  TMailBox& Box() { return *list.Item(0); }
  TWindow* Open() { return TMBProperties::ShowFor(Box(), list); }
  void ChangeOneValue(TWindow* window) { Type(window, "Sysop", "Changed"); }
  bool ValueStored() { return Box().Sysop == u"Changed"; }
  std::string Stored() const {
    TWinRegistry store;
    list.Save(store, "Mailboxes");
    return store.ExportText();
  }
  void RemoveObject() { list.Delete(0); }

  TMBList list;
};

// A packer with a built-in unpacker and a signature with wildcards.
class TPackerSubject {
public:
  using TWindow = TPackerProperties;
  TPackerSubject() {
    auto packer = std::make_unique<TPacker>();
    packer->Pack = "zip -j";
    packer->UnPack = "Integrated UnZIP";
    packer->Offset = 2;
    packer->Signature = {0x50, 0x4B, -1, -1, -1, -1, -1, 0xFF};
    list.Add(u"PKZip", std::move(packer));
  }
  TPacker& Packer() { return *list.Item(0); }
  TWindow* Open() { return TPackerProperties::ShowFor(Packer(), list); }
  void ChangeOneValue(TWindow* window) { Type(window, "PackerPack", "zip -9"); }
  bool ValueStored() { return Packer().Pack == "zip -9"; }
  std::string Stored() const {
    TWinRegistry store;
    list.Save(store);
    return store.ExportText();
  }
  void RemoveObject() { list.Delete(0); }

  TPckList list;
};

// An uplink polled through the second of two mailboxes, with fields its
// window does not show.
class TNetLinkSubject {
public:
  using TWindow = TNetLinkProperties;
  TNetLinkSubject() {
    for (const char16_t* name : {u"Boss", u"Friend"}) {
      auto box = std::make_unique<TMailBox>();
      box->Name = name;
      mailboxes.AddMailBox(std::move(box));
    }
    auto link = std::make_unique<TNetLink>();
    link->Name = u"Fidonet";
    link->UplinkAddress = {2, 240, 2188, 0};
    link->SysopAddress = {2, 240, 2188, 12};
    link->Mailbox = 1;
    link->Password = "pkt";
    link->UsePacker = true;
    link->Packer = "PKZip";
    link->AreaFixTitles = {u"Echo list", u"Areas"};
    links.AddLink(std::move(link));
  }
  TNetLink& Link() { return *links.Item(0); }
  TWindow* Open() { return TNetLinkProperties::ShowFor(Link(), links, mailboxes); }
  void ChangeOneValue(TWindow* window) { Type(window, "Session", "sess"); }
  bool ValueStored() { return Link().Session == "sess"; }
  std::string Stored() const {
    TWinRegistry store;
    links.Save(store);
    return store.ExportText();
  }
  void RemoveObject() { links.Delete(0); }

  TMBList mailboxes;
  TLinkList links;
};

// An echomail area in a fresh message base, with two uplinks and two text
// groups to choose from.
class TAreaSubject {
public:
  using TWindow = TAreaProperties;
  TAreaSubject() {
    TWinRegistry store;
    areas.Load(store, dir.Path(), 0, 2);
    echo = areas.AddAreaSilently("FIDO.GER", "FIDO.GER", AreaType::Echomail, 1);
    for (const char16_t* name : {u"Boss", u"Other"}) {
      auto link = TLinkList::NewDefaultLink();
      link->Name = name;
      uplinks.AddLink(std::move(link));
    }
    for (const char16_t* name : {u"Standard", u"Deutsch"}) {
      auto group = std::make_unique<TTextGroup>();
      group->Name = name;
      texts.AddTextGroup(std::move(group));
    }
  }
  TWindow* Open(TArea& area) { return TAreaProperties::ShowFor(area, areas, uplinks, texts, charsets); }
  TWindow* Open() { return Open(*echo); }
  void ChangeOneValue(TWindow* window) { Child<QSpinBox>(window, "MaxNumber")->setValue(3); }
  bool ValueStored() { return echo->Settings().MaxNumber == 3; }
  std::string Stored() const {
    TWinRegistry store;
    areas.Save(store);
    return store.ExportText();
  }
  void RemoveObject() { areas.Delete(areas.IndexOfObject(echo)); }

  TTempDir dir;
  TAreaList areas;
  TArea* echo = nullptr;
  TLinkList uplinks;
  TVPTexts texts;
  TCharsetRegistry charsets;
};

// A filter with criteria, actions and flag changes of every kind, among
// areas and groups to choose from.
class TFilterSubject {
public:
  using TWindow = TFilterProperties;
  TFilterSubject() {
    TFilter filter;
    filter.ApplyOrig = filter.WholeOrig = true;
    filter.Orig = u"Spammer";
    filter.ApplyType = true;
    filter.Type = AreaType::Netmail;
    filter.DoCopy = true;
    filter.CopyArea = u"ARCHIV";
    filter.SaveFile = "/tmp/saved.txt";
    filter.OrigSet = MailStatus::Marked;
    filter.OrigReset = MailStatus::Unread | MailStatus::Deleted;
    filter.CopyReset = MailStatus::Unsent;
    filter.Name = u"Werbung";
    list.AddFilter(filter);
  }
  TFilter& Filter() { return *list.Item(0); }
  TWindow* Open() { return TFilterProperties::ShowFor(Filter(), list, choices); }
  void ChangeOneValue(TWindow* window) { Type(window, "Subj", "Changed"); }
  bool ValueStored() { return Filter().Subj == u"Changed"; }
  std::string Stored() const {
    TWinRegistry store;
    list.Save(store, TFilterList::ImportKey);
    return store.ExportText();
  }
  void RemoveObject() { list.Delete(0); }

  TFilterList list;
  TFilterChoices choices{{"NETMAIL", "ARCHIV", "FIDO.GER"}, {"Freunde"}};
};

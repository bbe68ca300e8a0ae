#pragma once
// An area list in a fresh directory with NETMAIL, two echo areas fed by two
// uplinks and one text group with a template for every command, and a
// stand-in for the uplink list.
#include <gtest/gtest.h>

#include "core/WinRegistry.h"
#include "msgbase/AreaTestSupport.h"
#include "msgbase/compose/Compose.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/TextGroupList.h"

class TFakeUplinks : public TUplinkSource {
public:
  struct TEntry {
    TDraftUplink Uplink;
    bool Active = true;
  };
  std::vector<TEntry> Entries;

  std::optional<TDraftUplink> At(int index) const override {
    if (index < 0 || index >= static_cast<int>(Entries.size())) return std::nullopt;
    return Entries[static_cast<size_t>(index)].Uplink;
  }
  std::optional<TDraftUplink> FirstActive() const override {
    for (const TEntry& e : Entries)
      if (e.Active) return e.Uplink;
    return std::nullopt;
  }
  // Exact own address, else the first active one: enough for these tests.
  std::optional<TDraftUplink> BestMatch(TFidoAddr address) const override {
    for (const TEntry& e : Entries)
      if (e.Active && e.Uplink.SysopAddress == address) return e.Uplink;
    return FirstActive();
  }
};

class ComposeTest : public ::testing::Test {
protected:
  void SetUp() override {
    areas.Load(store, dir.Path(), 2, 2);
    SetUplink("NETMAIL", 0);
    echo = areas.AddAreaSilently("TEST.ECHO", "", AreaType::Echomail, 1);
    other = areas.AddAreaSilently("OTHER.ECHO", "", AreaType::Echomail, 0);
    auto group = std::make_unique<TTextGroup>();
    group->Name = u"Gruppe";
    group->NewHeader = {u"Hallo %newdestfirst,", u""};
    group->NewFooter = {u"", u"Ciao %neworigfirst"};
    group->ReplyHeader = {u"Hallo %of, Du schriebst in %ar an %dn:"};
    group->ReplyFooter = {u"Tschüss"};
    group->CommentHeader = {u"%on schrieb an %dn über \"%su\":"};
    group->CommentFooter = {u"Ende Kommentar"};
    group->ForwardHeader = {u"Weitergeleitet von %on (%oa) aus %ar"};
    group->ForwardFooter = {u"Ende Weiterleitung"};
    group->Origins = {u"Origin A"};
    texts.AddTextGroup(std::move(group));
    uplinks.Entries = {{{0, {2, 240, 5853, 1}, u"Ann Point"}, true}, {{1, {2, 5020, 9, 4}, u"Anna Echo"}, true}};
  }

  void SetUplink(const char* area, int uplink) {
    TArea* a = areas.FindByName(area);
    TAreaSettings s = a->Settings();
    s.Uplink = uplink;
    a->SetSettings(s);
  }

  // A message as it arrived: built and given the header a toss gives it.
  static std::unique_ptr<TMail> Arrived(const std::string& area, std::u16string from, TFidoAddr origAddr,
                                        std::u16string to, TFidoAddr destAddr, std::u16string subject,
                                        std::vector<std::u16string> lines, uint8_t charset = meLatin1) {
    THBMail b;
    b.TargetArea = TTargetArea{area, area != "NETMAIL"};
    b.FromName = std::move(from);
    b.OrigAddr = origAddr;
    b.ToName = std::move(to);
    b.DestAddr = destAddr;
    b.Subject = std::move(subject);
    b.Lines = std::move(lines);
    b.Charset = charset;
    b.OriginText = u"Far away";
    return b.Build();
  }

  TComposeContext Context() { return {areas, texts, uplinks, meLatin1}; }

  TTempDir dir;
  TWinRegistry store;
  TAreaList areas;
  TVPTexts texts;
  TFakeUplinks uplinks;
  TArea* echo = nullptr;
  TArea* other = nullptr;
};

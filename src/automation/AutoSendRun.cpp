/*
 * Sends one auto-send job: it reads the text file, collects the receivers (each member of the
 * group, or the single receiver), checks the area and its type, and builds and prepares one draft
 * per receiver. Only then does it store them one after another. Checks that show the job cannot
 * work as configured go through Deactivate, which switches the job off in place. A missing uplink
 * or a failed store only ends this run, and Active is left unchanged. Last is written only at the
 * very end, once every store has succeeded.
 */
#include "automation/AutoSendRun.h"

#include "automation/AddressBook.h"
#include "automation/TextFile.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "msgbase/compose/DraftSave.h"
#include "msgbase/model/MessageLines.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/text/CharsetNames.h"

namespace {

// Default texts keyed by message name. Messages.Format fills each %s in order from the argument
// list, so each call below passes its arguments in the order the text names them.
const TMsgText Texts[] = {
    {"MSG_NoFile", u"Der Autoversandjob %s konnte nicht ausgeführt werden, da die Datei %s nicht existiert. Der "
                   "Autoversandjob wurde deaktiviert!"},
    {"MSG_NoList", u"Der Autoversandjob %s konnte nicht ausgeführt werden, da die Mailingliste %s nicht existiert. "
                   "Der Autoversandjob wurde deaktiviert!"},
    {"MSG_NoArea", u"Der Autoversandjob %s konnte nicht ausgeführt werden, da die Zielarea %s nicht existiert. Der "
                   "Autoversandjob wurde deaktiviert!"},
    {"MSG_WrongArea", u"Der Autoversandjob %s konnte nicht ausgeführt werden, da die Zielarea %s keine Netmail-, "
                      "Echomail-, oder Emailarea ist. Der Autoversandjob wurde deaktiviert!"},
    {"MSG_BadAddress", u"Der Autoversandjob %s konnte nicht ausgeführt werden, da die Empfängeradresse \"%s\" von %s "
                       "nicht lesbar ist. Der Autoversandjob wurde deaktiviert!"},
    {"MSG_Unfit", u"Der Autoversandjob %s konnte nicht ausgeführt werden, da der Zeichensatz %s der Area das Zeichen "
                  "\"%s\" nicht darstellen kann. Der Autoversandjob wurde deaktiviert!"},
    {"MSG_NoUplink", u"Der Autoversandjob %s konnte nicht ausgeführt werden, da keine Verbindung aktiv ist."},
    {"MSG_NotStored", u"Der Autoversandjob %s konnte nicht in %s speichern: %s"},
    {"MSG_Sent", u"Autoversandjob %s in %s gespeichert"},
};
// AutoSendText is the only reader of this resource.
const TsmlMsgLangRes Messages("TAutoSendJob", Texts);

// A receiver in the form the draft wants: group members' binary addresses are turned into text
// with AddrToStr, so both receiver modes reach the same parsing step.
struct TReceiver {
  std::u16string Name;
  std::string Address;
};

// The shared exit for configuration errors. The job is changed in place, so the caller's copy
// carries Active false, and the outcome has Sent false and Deactivated true.
TAutoSendOutcome Deactivate(TAutoSendJob& job, std::string_view key, const std::vector<std::u16string>& args) {
  job.Active = false;
  return {false, true, AutoSendText(key, args)};
}

}  // namespace

std::u16string AutoSendText(std::string_view key, const std::vector<std::u16string>& args) {
  return Messages.Format(key, args);
}

TAutoSendOutcome RunJob(TAutoSendJob& job, const TAreaList& areas, const TUplinkSource& uplinks,
                        const TContacts& contacts, uint32_t now, std::chrono::milliseconds lockTimeout) {
  // The text file is checked first, so the reason reported is the first failing check in this
  // order: file, group, area, area type, receiver address, character set.
  const std::optional<std::vector<std::u16string>> lines = ReadTextLines(job.MailText);
  if (!lines) return Deactivate(job, "MSG_NoFile", {job.Name, Utf8ToUtf16(job.MailText)});
  std::vector<TReceiver> receivers;
  // Only RecMode 1 means the group; any other value sends to the single receiver.
  if (job.RecMode == 1) {
    const TGroup* group = contacts.Groups.Find(job.RecList);
    if (group == nullptr) return Deactivate(job, "MSG_NoList", {job.Name, job.RecList});
    for (int i = 0; i < group->Count(); ++i)
      receivers.push_back({group->Item(i)->Name, AddrToStr(group->Item(i)->Address)});
  } else {
    receivers.push_back({job.Receiver, job.RecAddr});
  }
  // The area is looked up by the job's stored name. If the area list has no such name, the job is
  // switched off.
  const TArea* area = areas.FindByName(job.Area);
  if (area == nullptr) return Deactivate(job, "MSG_NoArea", {job.Name, Utf8ToUtf16(job.Area)});
  // Only echomail, netmail and email areas are accepted. Email counts as netmail below, so its
  // receivers need a parseable address.
  const uint8_t type = area->Type();
  if (type != AreaType::Echomail && type != AreaType::Netmail && type != AreaType::Email)
    return Deactivate(job, "MSG_WrongArea", {job.Name, TAreaList::ListName(area->Name())});
  const bool netmail = type != AreaType::Echomail;

  std::vector<TPreparedSave> prepared;
  for (const TReceiver& receiver : receivers) {
    TDraft draft;
    draft.Mode = netmail ? TDraftMode::Netmail : TDraftMode::Echomail;
    draft.Area = job.Area;
    // The area's default encoding is used, but never below meIBMPC: a smaller value is replaced by
    // meIBMPC.
    draft.Charset = static_cast<uint8_t>(std::max<int32_t>(area->Settings().DefaultEncoding, meIBMPC));
    TFidoAddr dest;
    // The address is trimmed before parsing and must also pass AddrIsValid. Echomail never parses
    // it, so dest stays default-built there.
    if (netmail && (!StrToAddr(TrimBlanks(receiver.Address), dest) || !AddrIsValid(dest)))
      return Deactivate(job, "MSG_BadAddress", {job.Name, Utf8ToUtf16(receiver.Address), receiver.Name});
    // Netmail uses the uplink best matching the receiver, echomail the area's uplink, and either
    // falls back to the first active one. Without any uplink the run fails but the job stays
    // active, and nothing prepared so far is stored.
    draft.Uplink = netmail ? uplinks.BestMatch(dest) : AreaUplink(*area, uplinks);
    if (!draft.Uplink) draft.Uplink = uplinks.FirstActive();
    if (!draft.Uplink) return {false, false, AutoSendText("MSG_NoUplink", {job.Name})};
    draft.FromName = draft.Uplink->Sysop;
    draft.ToName = receiver.Name;
    draft.ToAddress = receiver.Address;
    draft.Subject = job.Subject;
    draft.Origin = u"Harbinet Autosend Process";
    draft.Lines = *lines;
    // Only a character set that cannot hold a character, with that character named, deactivates
    // the job. Any other status is kept and left to StoreDraft.
    TPreparedSave save = PrepareDraftSave(draft, areas, uplinks);
    if (save.Status == TSaveStatus::CharsetCannotHold && save.Unfit)
      return Deactivate(job, "MSG_Unfit", {job.Name, Utf8ToUtf16(CharsetName(draft.Charset)), save.Unfit->Character});
    prepared.push_back(std::move(save));
  }
  // Storing starts only after every draft was prepared, so a configuration error found for a later
  // group member stores nothing for anyone. A store that fails part way returns without touching
  // Last; messages already stored stay stored.
  const std::u16string areaName = TAreaList::ListName(area->Name());
  for (TPreparedSave& save : prepared) {
    const TSaveResult result = StoreDraft(std::move(save), lockTimeout);
    if (!result.Stored())
      return {false, false, AutoSendText("MSG_NotStored", {job.Name, areaName, Utf8ToUtf16(result.Detail)})};
  }
  // The job counts as sent only here, after every prepared message was stored.
  job.Last = now;
  return {true, false, AutoSendText("MSG_Sent", {job.Name, areaName})};
}

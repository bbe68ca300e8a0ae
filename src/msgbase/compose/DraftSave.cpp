#include "msgbase/compose/DraftSave.h"

#include "core/Log.h"
#include "core/TextHelpers.h"
#include "msgbase/compose/StoredLines.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/model/MessageLines.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"

namespace {

constexpr const char* NetmailName = "NETMAIL";

// The status a saved message carries.
uint16_t SavedStatus(uint16_t flags) {
  return MailStatus::Unsent | (flags & (MailStatus::Crash | MailStatus::FileAttached | MailStatus::Own));
}

THBMail Builder(const TDraft& draft, const TArea& store, const TArea& target, const TDraftUplink& uplink,
                std::u16string fromName, TFidoAddr destAddr) {
  THBMail b;
  b.TargetArea = TTargetArea{target.Name(), target.Type() == AreaType::Echomail};
  b.OrigAddr = uplink.SysopAddress;
  b.DestAddr = destAddr;
  b.FromName = std::move(fromName);
  b.ToName = draft.ToName;
  b.Subject = draft.Subject;
  b.OriginText = draft.Origin;
  b.Status = SavedStatus(draft.Flags);
  b.Charset = draft.Charset;
  if (draft.UseGateway && target.Type() == AreaType::Netmail) b.GatewayAddress = draft.ReplyAddr;
  b.ReplyId = draft.Reply;
  const TAreaSettings settings = target.Settings();
  for (const std::u16string& line : draft.Lines) b.Lines.push_back(StoredLine(line, settings, b.Charset));
  const bool echomail = store.Type() == AreaType::Echomail;
  b.WithOrigin = b.WithSeenBy = b.WithTear = echomail;
  b.WithPid = store.Type() == AreaType::Netmail;
  return b;
}

// The first character of the builder's texts its character set cannot hold.
std::optional<TUnfitCharacter> FirstUnfit(const THBMail& b) {
  std::vector<std::u16string_view> texts{b.FromName, b.ToName, b.Subject, b.GatewayAddress};
  if (b.WithOrigin) texts.push_back(b.OriginText);
  texts.insert(texts.end(), b.Lines.begin(), b.Lines.end());
  for (std::u16string_view text : texts)
    if (std::optional<TUnfitCharacter> unfit = FirstUnfitCharacter(text, b.Charset)) return unfit;
  return std::nullopt;
}

TPreparedSave Refused(TSaveStatus status, std::string area = {}) {
  TPreparedSave p;
  p.Status = status;
  p.Area = std::move(area);
  return p;
}

// Whether `record` is still the message a change began with.
bool SameMessage(const TMailHeader& record, const TMailHeader& before) {
  constexpr uint16_t Compared = MailStatus::Sent | MailStatus::Deleted;
  return record.BodyPos == before.BodyPos && record.BodyLength == before.BodyLength &&
         record.DateWritten == before.DateWritten && record.MsgIdKey == before.MsgIdKey &&
         (record.Status & Compared) == (before.Status & Compared) && !(record.Status & MailStatus::Deleted);
}

// Where the replaced message is now (its old index first), or -1.
int FindReplaced(const TArea& area, const TReplacedMessage& replaced, int newIndex) {
  const int old = replaced.Index;
  if (old >= 0 && old < newIndex && SameMessage(area.GetEntry(old), replaced.Record)) return old;
  for (int i = 0; i < newIndex; ++i)
    if (SameMessage(area.GetEntry(i), replaced.Record)) return i;
  return -1;
}

TSaveResult StoreOne(TArea& area, std::unique_ptr<TMail> mail, const std::optional<TReplacedMessage>& replaces,
                     std::chrono::milliseconds lockTimeout) {
  TSaveResult result;
  result.Area = area.Name();
  TAreaLockGuard lock(area, true, lockTimeout);
  if (!lock.OwnsLock()) {
    result.Status = TSaveStatus::LockTimeout;
    return result;
  }
  try {
    TOpenArea open(area);
    if (!open) {
      result.Status = TSaveStatus::AreaDamaged;
      return result;
    }
    area.AddMessage(std::move(mail));
    if (!area.Flush(false)) {
      area.DiscardQueue();
      result.Status = TSaveStatus::WriteFailed;
      return result;
    }
    result.Index = area.Count() - 1;
    if (!replaces) return result;
    int old = FindReplaced(area, *replaces, result.Index);
    if (old < 0) {
      result.Status = TSaveStatus::SavedAsNew;
      return result;
    }
    area.DeleteEntry(old);
    --result.Index;
    try {
      area.SaveIndex();
    } catch (const EHarbinet& e) {
      // The removal stays in memory and is written when the area closes.
      LogWarning("Area " + area.Name() + ": " + e.what());
    }
    return result;
  } catch (const EHarbinet& e) {
    area.DiscardQueue();
    result.Status = TSaveStatus::WriteFailed;
    result.Detail = e.what();
    return result;
  }
}

}  // namespace

TPreparedSave PrepareDraftSave(const TDraft& draft, const TAreaList& areas, const TUplinkSource& uplinks) {
  if (TrimBlanks(Utf16ToUtf8(draft.Subject)).empty()) return Refused(TSaveStatus::MissingSubject);
  if (TrimBlanks(Utf16ToUtf8(draft.ToName)).empty()) return Refused(TSaveStatus::MissingReceiver);
  if (!draft.Uplink) return Refused(TSaveStatus::NoUplink);
  TArea* store = areas.FindByName(draft.Area);
  if (!store) return Refused(TSaveStatus::NoArea, draft.Area);
  const bool netmail = draft.Mode == TDraftMode::Netmail;
  const TArea* target = netmail ? areas.FindByName(NetmailName) : store;
  if (!target) target = store;
  TFidoAddr dest;
  if (netmail && (!StrToAddr(TrimBlanks(draft.ToAddress), dest) || !AddrIsValid(dest)))
    return Refused(TSaveStatus::BadAddress);

  TPreparedSave p;
  std::vector<THBMail> builders;
  builders.push_back(Builder(draft, *store, *target, *draft.Uplink, draft.FromName, dest));
  std::vector<TArea*> stores{store};
  if (!netmail) {
    for (const std::string& name : draft.CopyAreas) {
      TArea* copy = areas.FindByName(name);
      std::optional<TDraftUplink> uplink = copy ? AreaUplink(*copy, uplinks) : std::nullopt;
      if (!uplink) {
        p.SkippedCopies.push_back(name);
        continue;
      }
      builders.push_back(Builder(draft, *copy, *copy, *uplink, uplink->Sysop, dest));
      stores.push_back(copy);
    }
  }
  for (const THBMail& b : builders) {
    if (std::optional<TUnfitCharacter> unfit = FirstUnfit(b)) {
      TPreparedSave refused = Refused(TSaveStatus::CharsetCannotHold);
      refused.Unfit = std::move(unfit);
      return refused;
    }
  }
  for (size_t i = 0; i < builders.size(); ++i) p.Items.push_back({stores[i], builders[i].BuildExpanded()});
  p.Replaces = draft.Replaces;
  return p;
}

TSaveResult StoreDraft(TPreparedSave prepared, std::chrono::milliseconds lockTimeout) {
  if (prepared.Status != TSaveStatus::Saved) {
    TSaveResult refused;
    refused.Status = prepared.Status;
    refused.Area = prepared.Area;
    refused.Unfit = prepared.Unfit;
    return refused;
  }
  TSaveResult result;
  for (size_t i = 0; i < prepared.Items.size(); ++i) {
    TSaveItem& item = prepared.Items[i];
    if (i == 0) {
      result = StoreOne(*item.Area, std::move(item.Mail), prepared.Replaces, lockTimeout);
      if (!result.Stored()) return result;
    } else if (!StoreOne(*item.Area, std::move(item.Mail), std::nullopt, lockTimeout).Stored()) {
      result.FailedCopies.push_back(item.Area->Name());
    }
  }
  return result;
}

/*
 * Recognises an uplink robot's area-list netmail and merges its areas. RecognizeArealist only
 * reads the link list and the mail; TryImport runs the merge through the owner's RunOnOwnerThread,
 * where the area managers live.
 */
#include "areamgr/ArealistImport.h"

#include <algorithm>

#include "areamgr/AreaListUse.h"
#include "areamgr/LinkList.h"
#include "core/AtomicFile.h"
#include "core/TextHelpers.h"
#include "core/UserNotifier.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/AreaListOwner.h"
#include "msgbase/text/Charset.h"

std::optional<TArealistMatch> RecognizeArealist(const TMail& mail, const TLinkList& links) {
  const TNetLink* link = nullptr;
  int uplink = 0;
  // Only the first uplink with the sender's address is tried; if its robot names or titles do not
  // match, later uplinks with the same address are never checked.
  for (; uplink < links.Count(); ++uplink) {
    if (links.Item(uplink)->UplinkAddress == mail.Header.OrigAddr) {
      link = links.Item(uplink);
      break;
    }
  }
  if (link == nullptr) return std::nullopt;
  // Sender and subject are decoded with the mail's own charset before they are compared with the
  // robot's names and titles.
  const uint8_t charset = mail.CharsetFromKludges();
  const std::u16string from = DecodeCharset(mail.Header.FromName.View(), charset);
  const std::u16string subject = DecodeCharset(mail.Header.Subject.View(), charset);
  TArealistMatch match;
  match.Uplink = uplink;
  const std::optional<TAreaKind> kind = RobotOfSender(*link, from);
  if (!kind || !HasRobotTitle(*link, *kind, subject)) return std::nullopt;
  match.Kind = *kind;
  match.Areas = ParseAreaList(mail.TextLines(true), RobotLayout(*link, *kind));
  return match;
}

TAreaManagerStep::TAreaManagerStep(const TLinkList& links, TAreaManager& echo, TAreaManager& file)
    : links_(links), echo_(echo), file_(file) {}

std::optional<TArealistImport> TAreaManagerStep::TryImport(const TMail& mail, TAreaListOwner& owner) {
  std::optional<TArealistMatch> match = RecognizeArealist(mail, links_);
  if (!match) return std::nullopt;
  TArealistImport imported{links_.Item(match->Uplink)->Name};
  owner.RunOnOwnerThread([&] {
    TAreaManager& manager = match->Kind == TAreaKind::Echo ? echo_ : file_;
    try {
      imported.NewAreas = manager.Merge(match->Uplink, match->Areas);
    } catch (const EIoError& error) {
      UserNotifier().ShowError(Utf8ToUtf16(error.what()));
    }
  });
  return imported;
}

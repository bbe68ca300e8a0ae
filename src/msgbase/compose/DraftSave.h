#pragma once
// Saving a draft as unsent mail, apart from any window, in two steps:
//
// PrepareDraftSave, on the thread that owns the area list and the uplinks
// (the user interface), checks the draft and builds the message and its
// copies; it takes no lock and touches no file. StoreDraft, meant for a
// worker (it may wait for area locks), appends them.
//
// Guarantees:
// - Every area is changed only under its exclusive lock, taken by
//   StoreDraft itself and waited for at most the given time; no two locks
//   are held at once.
// - Nothing of the draft is lost: it is never changed, and a failure leaves
//   every area as it was and names the reason (TSaveStatus).
// - A change stores the new version and makes it durable first; the old
//   message is removed only when it is found unchanged (same stored bytes,
//   not sent or deleted meanwhile). When it is gone or changed, the new
//   version stays as a new message (SavedAsNew) and the old one is kept.
// - A text the draft's character set cannot hold is refused with the first
//   character that does not fit, rather than stored with question marks.
//
// The areas named in a prepared save must stay in the area list until
// StoreDraft returns (the list's owner defers deleting areas meanwhile, as
// it does for an import).
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "msgbase/compose/Draft.h"
#include "msgbase/text/CharsetFit.h"

class TArea;
class TAreaList;
class TMail;

enum class TSaveStatus {
  Saved,
  SavedAsNew,         // a change whose old message was removed or changed meanwhile
  MissingSubject,
  MissingReceiver,
  NoUplink,
  BadAddress,         // netmail receiver address unreadable, zone or net 0, or a number above 65535
  NoArea,             // the write area does not exist
  CharsetCannotHold,  // see Unfit
  LockTimeout,        // the area stayed locked by someone else
  AreaDamaged,        // the area's index cannot be read
  WriteFailed,        // the files could not be written (disk full, no permission)
};

struct TSaveItem {
  TArea* Area = nullptr;
  std::unique_ptr<TMail> Mail;
};

struct TPreparedSave {
  // Saved: ready to store; anything else is why nothing can be.
  TSaveStatus Status = TSaveStatus::Saved;
  std::string Area;                      // the area a NoArea names
  std::optional<TUnfitCharacter> Unfit;  // for CharsetCannotHold
  std::vector<TSaveItem> Items;          // the message, then its copies
  std::optional<TReplacedMessage> Replaces;
  // Copy areas that do not exist or have no uplink: no copy goes there.
  std::vector<std::string> SkippedCopies;
};

// The message is built for "NETMAIL" in netmail mode and for Area in
// echomail mode, stored into Area: sender address and name from the
// uplink, status Unsent plus the draft's Crash, FileAttached and Own; each
// copy for its own area with that area's uplink.
TPreparedSave PrepareDraftSave(const TDraft& draft, const TAreaList& areas, const TUplinkSource& uplinks);

struct TSaveResult {
  TSaveStatus Status = TSaveStatus::Saved;
  std::string Area;    // the area stored into, or the one that failed
  std::string Detail;  // the storage's own words on a WriteFailed, else empty
  std::optional<TUnfitCharacter> Unfit;
  int Index = -1;  // the new message's index in Area when stored
  // Copies that could not be stored (the message itself was).
  std::vector<std::string> FailedCopies;
  bool Stored() const { return Status == TSaveStatus::Saved || Status == TSaveStatus::SavedAsNew; }
};

// Stores a prepared save (a failed preparation comes back as its result).
// The copies follow the message; a copy that fails is listed and the
// others are still stored. Never throws for a storage failure.
TSaveResult StoreDraft(TPreparedSave prepared, std::chrono::milliseconds lockTimeout);

#pragma once
// Sending one auto-send job: its text file (UTF-8) becomes one message to
// the receiver, or one to each member of its group, built and stored as
// the message editor stores unsent mail.
//
// Guarantees:
// - The job counts as sent (Last set) only when every message is stored
//   and read back; a failure names the reason and leaves Last alone.
// - A job that cannot work as configured (text file, group, area, receiver
//   address, a text the area's character set cannot hold) is deactivated
//   with the reason; a busy area or a write error only fails this run.
// - Netmail leaves through the uplink that best matches each receiver,
//   echomail through the area's uplink (else the first active one).
#include <chrono>
#include <string>

#include "automation/AutoSendJob.h"

class TAreaList;
class TUplinkSource;
struct TContacts;

struct TAutoSendOutcome {
  bool Sent = false;
  bool Deactivated = false;
  std::u16string Reason;  // why it was not sent, in the current language
};

// Sends `job` now, whatever its date and switch; sets Last to `now` (local
// Unix seconds) when sent and Active to false when deactivated.
TAutoSendOutcome RunJob(TAutoSendJob& job, const TAreaList& areas, const TUplinkSource& uplinks,
                        const TContacts& contacts, uint32_t now,
                        std::chrono::milliseconds lockTimeout = std::chrono::minutes(1));

// The text of an outcome for a report line or a box.
std::u16string AutoSendText(std::string_view key, const std::vector<std::u16string>& args = {});

#pragma once
// A mail session's setup taken from the live configuration, the same for
// the mailer window and for "harbinet poll" and "harbinet answer": this
// system's identification, copies of the uplinks, the inbound and the
// outbound, the redial policy; the poll target of a mailbox or of a node
// the nodelist lists; and what follows a session (the report).
#include <optional>
#include <string>
#include <vector>

#include "mailer/MailerCall.h"

class TMailBox;
class TSettingsModel;

TMailerSetup MailerSetupFrom(TSettingsModel& model);
TCallOptions CallOptionsFrom(TSettingsModel& model);

// The mailbox's name, address, numbers and flags.
TPollTarget MailboxTarget(const TMailBox& box);
// The first mailbox with `address`; null when none.
TMailBox* MailboxOf(TSettingsModel& model, TFidoAddr address);
// The call options for polling `box` (null: a node without a mailbox).
TCallOptions CallOptionsFor(TSettingsModel& model, const TMailBox* box);
// After a poll of `box`: a system found offering CRAM is from now on
// required to.
void RememberCram(TMailBox* box, const TPollOutcome& outcome);
// The first mailbox with `address`, else the nodelist's entry (system name
// with blanks for underscores, its phone with "+" in front, its flags);
// none when neither knows the address.
std::optional<TPollTarget> TargetForAddress(TSettingsModel& model, TFidoAddr address);

// The address the mailer's reports are sent from.
TFidoAddr ReportAddress(TSettingsModel& model);
// Posts `report` into REPORT when the settings ask for mailer reports.
void PostMailerReport(TSettingsModel& model, const TReportMessage& report);
// Posts the session report into REPORT when the settings ask for it.
void PostSessionReport(TSettingsModel& model, const TPollTarget& target, const TPollOutcome& outcome,
                       const std::vector<std::u16string>& lines);

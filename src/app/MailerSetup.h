#pragma once
// A mail session's setup taken from the live configuration, the same for
// the mailer window and for "harbinet poll" and "harbinet answer": this
// system's identification, copies of the uplinks, the inbound and the
// outbound, the redial policy; and the session's report. What a poll calls
// is chosen in mailwork/PollTargets.h.
#include <string>
#include <vector>

#include "mailer/MailerCall.h"

class TMailBox;
class TSettingsModel;

TMailerSetup MailerSetupFrom(TSettingsModel& model);
TCallOptions CallOptionsFrom(TSettingsModel& model);

// After a poll of `box`: a system found offering CRAM is from now on
// required to.
void RememberCram(TMailBox* box, const TPollOutcome& outcome);
// After a poll of `box` over TLS: the certificate of the first successful
// session is pinned; a changed one is kept as offered, for the user to
// accept. Whether the mailbox changed.
bool RememberCertificate(TMailBox* box, const TPollOutcome& outcome);

// The address the mailer's reports are sent from.
TFidoAddr ReportAddress(TSettingsModel& model);
// Posts `report` into REPORT when the settings ask for mailer reports.
void PostMailerReport(TSettingsModel& model, const TReportMessage& report);
// Posts the session report into REPORT when the settings ask for it and
// the session failed or moved files; `unwatched` (a command's session)
// stores it as read unless the session failed.
void PostSessionReport(TSettingsModel& model, const TPollTarget& target, const TPollOutcome& outcome,
                       const std::vector<std::u16string>& lines, bool unwatched = false);

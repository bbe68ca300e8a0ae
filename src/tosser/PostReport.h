#pragma once
// Report messages: the import, the export, the mailer and the nodelist
// processing post what they did as a message into the area "REPORT".
#include <chrono>

#include "msgbase/model/ReportMessage.h"

class TAreaList;
class TArea;
class TAreaListOwner;

// How long posting waits for the REPORT area's exclusive lock.
inline constexpr std::chrono::minutes ReportLockDeadline{1};

// Builds the message (UTF-8, unread unless `report.Read`, SEEN-BY line, no tear line and no PID),
// appends it to REPORT under the area's exclusive lock (waiting at most
// ReportLockDeadline; then the report is not stored and the user is told)
// and stores it at once. A missing REPORT area is created first, through `owner` where the
// area list may be changed. Returns the area, or nullptr when there is no
// REPORT area (shown to the user).
TArea* PostReport(TAreaList& areas, const TReportMessage& report, TAreaListOwner& owner);

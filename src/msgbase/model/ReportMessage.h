#pragma once
// A report message as its writer hands it over: the import, the export, the
// mailer and the nodelist processing say what they did in it, and it is
// posted into the area "REPORT".
#include <string>
#include <vector>

#include "core/FidoAddr.h"

struct TReportMessage {
  std::u16string From;
  std::u16string To;
  std::u16string Subject;
  std::vector<std::u16string> Lines;
  std::u16string Origin;  // no origin line when empty
  TFidoAddr Address;      // the sender's address (the user's own)
  // Stored as read: a report of a run nobody watched that went well, so it
  // neither counts as unread nor stays protected from the REPORT area's
  // maintenance.
  bool Read = false;
};

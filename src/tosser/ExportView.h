#pragma once
// What an export shows of itself. The export thread calls these; a window
// forwards them to the user-interface thread, a headless command prints.
#include <string>

#include "msgbase/storage/AreaListOwner.h"

struct TExportCounters {
  int EchoMail = 0;
  int NetMail = 0;
  int CrashMail = 0;
  int All() const { return EchoMail + NetMail + CrashMail; }
};

class TExportView : public TAreaListOwner {
public:
  virtual void SetCaption(const std::u16string& /*text*/) {}
  // A report line with its time stamp.
  virtual void AddReportLine(const std::u16string& /*line*/) {}
  virtual void ShowCounters(const TExportCounters& /*counters*/) {}
};

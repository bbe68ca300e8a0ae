#pragma once
// The answering side's callers that proved no address (refused, or
// served without a password), counted per IP address for one summary
// report instead of a report each. The addresses it names are bounded in
// number; the rest are counted together.
#include <map>
#include <string>

#include "msgbase/model/ReportMessage.h"

class TStrangerTally {
public:
  static constexpr size_t MaxAddresses = 100;

  void Count(const std::string& address, bool refused);
  bool Empty() const { return sessions_ == 0; }
  // The summary of what was counted, which is then forgotten.
  TReportMessage TakeReport(TFidoAddr ownAddress);

private:
  struct TCounts {
    int Refused = 0, Unprotected = 0;
  };
  std::map<std::string, TCounts> byAddress_;
  TCounts others_;
  int sessions_ = 0;
};

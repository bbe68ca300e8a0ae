#pragma once
// What an import shows and asks of its owner. The toss thread calls these;
// an implementation for windows forwards them to the user-interface thread
// (queued, except RunOnOwnerThread, which waits), a headless one prints.
// The toss thread holds no lock while it calls them.
#include <string>

#include "msgbase/storage/AreaListOwner.h"

struct TTossCounters {
  int Packets = 0;       // packets opened
  int Read = 0;          // messages read
  int Written = 0;       // messages stored
  int ToSysop = 0;       // messages addressed to the user
  int FilterCopied = 0;  // duplicated by filters
  int FilterMoved = 0;
  int FilterDeleted = 0;
  std::string Elapsed;  // time since the start, "hh:mm:ss"
};

class TTossView : public TAreaListOwner {
public:
  virtual ~TTossView() = default;
  // The run begins: lists cleared, abort button shown.
  virtual void TossStarted() {}
  virtual void SetCaption(const std::u16string& /*text*/) {}
  // A line for the report list; it already carries its time stamp when one belongs to it.
  virtual void AddReportLine(const std::u16string& /*line*/) {}
  virtual void AddToSysopLine(const std::u16string& /*line*/) {}
  virtual void ShowCounters(const TTossCounters& /*counters*/) {}
  // An area list import brought areas new to the area manager.
  virtual void ShowInfo(const std::u16string& /*title*/, const std::u16string& /*text*/) {}
  // The run has ended: close button shown.
  virtual void TossFinished(const TTossCounters& /*counters*/) {}
};

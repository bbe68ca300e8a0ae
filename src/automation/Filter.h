#pragma once
// One mail filter of the Secretary: criteria on the sender, receiver,
// subject, text, target area and its type, and the actions run on a message
// that meets them all. A plain value; the filter lists own them.
//
// Matching decodes the message's names, subject and text in the message's
// own character set and compares with case folded over the scripts of the
// message character sets, so "müller" finds "MÜLLER". A sender criterion
// with WholeOrig set must equal the whole name (the filters made from a
// message's sender), so "Al" never catches "Alice".
#include <cstdint>
#include <string>

#include "core/PropertiesWindowSlot.h"

class TMail;

// Knows its open properties window (at most one).
struct TFilter : TPropertiesWindowSlot {
  std::u16string Name = u"Neuer Filter";
  bool ApplyOrig = false, ApplyDest = false, ApplySubj = false, ApplyText = false, ApplyArea = false,
       ApplyType = false;
  bool WholeOrig = false;
  std::u16string Orig, Dest, Subj, Text, Area;
  bool ForwardCopy = false, DoCopy = false, DoAdd = false, DoRem = false, DoSave = false, DoLaunch = false,
       DoAnswer = false, DoKill = false;
  std::u16string CopyArea, List, UnList;
  std::string Processor, Answer, SaveFile;  // UTF-8 paths and command line
  int32_t Type = 0;
  uint16_t OrigSet = 0, OrigReset = 0, CopySet = 0, CopyReset = 0;

  bool HasCriterion() const { return ApplyOrig || ApplyDest || ApplySubj || ApplyText || ApplyArea || ApplyType; }
  friend bool operator==(const TFilter&, const TFilter&) = default;
};

// What the criteria see of the area a message goes to.
struct TFilterTarget {
  std::string Name;  // the area's name in the area list
  uint8_t Type = 0;
};

// True when `filter` has at least one criterion and `mail` meets every one.
bool FilterMatches(const TFilter& filter, const TMail& mail, const TFilterTarget& target);

// `flags` with `set` added and then `reset` taken away.
uint16_t ChangedFlags(uint16_t flags, uint16_t set, uint16_t reset);

#pragma once
// Reads the lines of a node list or a point list (FTS-0005 form) into
// entries. List text is outside input: a line that cannot be read is
// skipped and named with its reason, never guessed at; the texts of the
// entries point into the list text, which must outlive them.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "core/FidoAddr.h"

// Entry types as the index stores them.
namespace NLType {
inline constexpr uint8_t Node = 0, PvtNode = 1, DownNode = 2, HoldNode = 3, Hub = 4, Host = 5, Region = 6,
                         Zone = 7, Point = 8, PvtPoint = 9, DownPoint = 10, HoldPoint = 11, Unknown = 127;
}

struct TNLEntry {
  TFidoAddr Addr;
  uint8_t Type = NLType::Node;
  std::string_view Name, Location, Sysop, Misc;  // Misc: phone, speed and flags
};

// Why a line was skipped.
enum class TLineFault {
  BadNumber,       // the number field is empty or not decimal
  NumberTooLarge,  // a number above 65535
  MissingFields,   // fewer than keyword, number, name, location and sysop
  FieldTooLong,    // a text longer than MaxListFieldLength
  ControlChar,     // a CR inside the line
  NoLineEnd,       // the last line of the file has no line end
  BadBoss,         // a point list's boss address cannot be read
  NoParent,        // under a zone, net or boss line that was skipped
};

// The longest text a field may have: the index reads texts in 256-byte
// pieces ending with CR.
inline constexpr size_t MaxListFieldLength = 255;

struct TListError {
  size_t Line = 0;  // 1-based
  TLineFault Fault = TLineFault::BadNumber;
};

struct TParseReport {
  size_t Entries = 0;                         // entries added
  bool TooManyEntries = false;                // reading stopped at the entry limit
  size_t ErrorCount = 0;                      // lines skipped for a fault
  std::vector<TListError> FirstErrors;        // the first MaxNamedErrors of them
  static constexpr size_t MaxNamedErrors = 10;
};

// Reading stops (TooManyEntries) before `entries` would hold more than
// `maxEntries`; memory grows with the entries found, never with the lines.
inline constexpr size_t NoEntryLimit = std::numeric_limits<size_t>::max();

// Node list lines: "Zone", "Region" and "Host" set the running zone and
// net, other known keywords add a node of the running net. Entries without
// a "Zone" line take `zone`.
TParseReport ParseNodeList(std::string_view text, uint16_t zone, std::vector<TNLEntry>& entries,
                           size_t maxEntries = NoEntryLimit);
// Point list lines: "Boss,ADDRESS" sets the boss, and in the Points24
// layout "Host,N,NET/NODE" sets the boss zone:NET/NODE; points get the
// boss's zone, net and node.
TParseReport ParsePointList(std::string_view text, uint16_t zone, std::vector<TNLEntry>& entries,
                            size_t maxEntries = NoEntryLimit);

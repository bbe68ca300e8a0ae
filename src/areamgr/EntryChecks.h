#pragma once
// How the windows judge what a person types for an address, a host or a
// port before anything is stored, so that a wrong entry is named where it is
// typed instead of failing later in a session. Each check returns its
// verdict and the value it read.
#include <string>
#include <string_view>

#include "core/FidoAddr.h"

enum class TAddressEntry {
  Valid,          // zone:net/node[.point] written in its full form
  Unreadable,     // no address at all (empty, letters, a missing part)
  ZoneOrNetZero,  // reads, but zone or net is 0
  NotFullForm,    // reads, but is written otherwise than its full text ("2:1/2.0", "2:1/2 x")
};

struct TAddressCheck {
  TAddressEntry Result = TAddressEntry::Unreadable;
  TFidoAddr Address;     // all zero when Unreadable
  std::string FullText;  // the address's full text; empty when Unreadable
  // Valid, or a usable address only written otherwise.
  bool Usable() const { return Result == TAddressEntry::Valid || Result == TAddressEntry::NotFullForm; }
};

// Blanks around `text` are not counted.
TAddressCheck CheckAddressEntry(std::string_view text);

enum class THostEntry {
  Empty,    // nothing typed: no host
  Valid,
  BadHost,  // not a host name, IPv4 or IPv6 address
  BadPort,  // a port that is no number from 1 to 65535
};

struct THostCheck {
  THostEntry Result = THostEntry::Empty;
  std::string Host;  // IPv6 without its brackets
  std::string Port;  // empty when none was given
};

// "host", "host:port", "1.2.3.4:port", "[v6]", "[v6]:port" or a bare IPv6
// address; blanks around `text` are not counted. A host name is made of
// dot-separated labels of letters, digits and inner hyphens (at most 63
// characters each, 253 in all), so no separator of the mailbox flag text
// (",", ":") or blank can enter it.
THostCheck CheckHostEntry(std::string_view text);

// A port as the mailbox window's port field holds it: its first word is
// empty (the protocol's usual port) or a number from 1 to 65535.
bool PortEntryValid(std::string_view text);

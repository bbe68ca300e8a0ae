#pragma once
// How a node is reached, read from its nodelist-style flags: the host
// after "INA:" (else "IP:"), then the first of the groups IBN (BinkP),
// IFC (raw EMSI) and ITN (telnet) the flags name, with a port or host
// written after the group's name (a host has a dot, or is an IPv6 address
// in brackets). A flag names a group when the group's
// name is its prefix (case-sensitive).
#include <string>

enum class TTransportMode { Modem, Telnet, RawTcp, BinkP };

struct TTransport {
  TTransportMode Mode = TTransportMode::Modem;  // Modem: no IP group found
  std::string Host;
  int Port = 0;
};

// `systemName` is the host when a group flag names none and no INA flag does.
TTransport ChooseTransport(const std::string& flags, const std::string& systemName);

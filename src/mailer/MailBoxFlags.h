#pragma once
// The connection choices a mailbox's flag text encodes, as its properties
// window shows them: analogue modem kind, ISDN, and host, protocol and port
// for Fido over IP.
//
// Flags are matched whole: the flag text is a comma-separated list, a flag's
// name is its text up to the first ":", and names compare without regard to
// case and surrounding blanks ("X75host" is not X75, "V32b" is not V32).
// Rebuilding the text from the choices keeps every flag the choices do not
// cover, in its order, after the rebuilt ones.
#include <optional>
#include <string>
#include <string_view>

enum class TAnalogModem { None, V32, V32b, ZYX, V32T, VFC, V34 };
enum class TIpProtocol { None = -1, BinkP, Telnet, Ifcico };

struct TMailBoxConnection {
  TAnalogModem Modem = TAnalogModem::None;
  bool Isdn = false;
  std::string Host;  // empty: no Fido over IP
  TIpProtocol Protocol = TIpProtocol::None;
  std::string Port;  // as written after the protocol flag; may be empty
  friend bool operator==(const TMailBoxConnection&, const TMailBoxConnection&) = default;
};

bool HasFlag(std::string_view flags, std::string_view name);
// The text after "name:" of the first flag called `name`; nullopt when no
// such flag exists, empty when it has no ":".
std::optional<std::string> FlagValue(std::string_view flags, std::string_view name);

TMailBoxConnection ParseConnectionFlags(std::string_view flags);
// The flag text for `choice`: "X75", the modem's flag, "INA:host" with the
// protocol flag and port (only with a host), then the flags of `oldFlags`
// that none of the choices covers.
std::string BuildConnectionFlags(const TMailBoxConnection& choice, std::string_view oldFlags);

// The flag name of a protocol ("IBN", "ITN", "IFC") and its usual port.
const char* ProtocolFlag(TIpProtocol p);
const char* DefaultPort(TIpProtocol p);

#include "mailer/MailBoxFlags.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace {

constexpr std::array<const char*, 7> ModemFlags{"", "V32", "V32b", "ZYX", "V32T", "VFC", "V34"};
constexpr std::array<TIpProtocol, 3> Protocols{TIpProtocol::BinkP, TIpProtocol::Telnet,
                                              TIpProtocol::Ifcico};
constexpr std::array<const char*, 11> CoveredFlags{"V32", "V32b", "ZYX", "V32T", "VFC", "V34",
                                                   "X75", "INA", "IBN", "ITN", "IFC"};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
    s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
    s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::vector<std::string_view> SplitFlags(std::string_view flags) {
  std::vector<std::string_view> items;
  if (flags.empty())
    return items;
  size_t start = 0;
  for (;;) {
    const size_t comma = flags.find(',', start);
    items.push_back(flags.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos)
      return items;
    start = comma + 1;
  }
}

std::string_view FlagName(std::string_view flag) { return Trim(flag.substr(0, flag.find(':'))); }

bool IsCovered(std::string_view flag) {
  return std::any_of(CoveredFlags.begin(), CoveredFlags.end(),
                     [&](const char* name) { return SameName(FlagName(flag), name); });
}

std::string FirstWord(std::string_view s) {
  s = Trim(s);
  const auto blank = std::find_if(s.begin(), s.end(),
                                  [](char c) { return static_cast<unsigned char>(c) <= ' '; });
  return std::string(s.begin(), blank);
}

}  // namespace

const char* ProtocolFlag(TIpProtocol p) {
  switch (p) {
    case TIpProtocol::BinkP: return "IBN";
    case TIpProtocol::Telnet: return "ITN";
    case TIpProtocol::Ifcico: return "IFC";
    case TIpProtocol::None: break;
  }
  return "";
}

const char* DefaultPort(TIpProtocol p) {
  switch (p) {
    case TIpProtocol::BinkP: return "24554";
    case TIpProtocol::Telnet: return "23";
    case TIpProtocol::Ifcico: return "60179";
    case TIpProtocol::None: break;
  }
  return "";
}

std::optional<std::string> FlagValue(std::string_view flags, std::string_view name) {
  for (std::string_view flag : SplitFlags(flags)) {
    if (!SameName(FlagName(flag), name))
      continue;
    const size_t colon = flag.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(flag.substr(colon + 1));
  }
  return std::nullopt;
}

bool HasFlag(std::string_view flags, std::string_view name) { return FlagValue(flags, name).has_value(); }

TMailBoxConnection ParseConnectionFlags(std::string_view flags) {
  TMailBoxConnection c;
  for (size_t m = ModemFlags.size() - 1; m > 0; --m) {
    if (HasFlag(flags, ModemFlags[m])) {
      c.Modem = static_cast<TAnalogModem>(m);
      break;
    }
  }
  c.Isdn = HasFlag(flags, "X75");
  c.Host = FlagValue(flags, "INA").value_or("");
  for (TIpProtocol p : Protocols) {
    if (auto port = FlagValue(flags, ProtocolFlag(p))) {
      c.Protocol = p;
      c.Port = *port;
    }
  }
  return c;
}

std::string BuildConnectionFlags(const TMailBoxConnection& choice, std::string_view oldFlags) {
  std::vector<std::string> parts;
  if (choice.Isdn)
    parts.emplace_back("X75");
  if (choice.Modem != TAnalogModem::None)
    parts.emplace_back(ModemFlags[static_cast<size_t>(choice.Modem)]);
  if (!choice.Host.empty()) {
    parts.push_back("INA:" + choice.Host);
    if (choice.Protocol != TIpProtocol::None) {
      const std::string port = FirstWord(choice.Port);
      parts.push_back(ProtocolFlag(choice.Protocol) + (port.empty() ? "" : ":" + port));
    }
  }
  for (std::string_view flag : SplitFlags(oldFlags))
    if (!IsCovered(flag) && !Trim(flag).empty())
      parts.emplace_back(flag);
  std::string flags;
  for (const std::string& part : parts)
    flags += (flags.empty() ? "" : ",") + part;
  return flags;
}

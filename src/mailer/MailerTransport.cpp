#include "mailer/MailerTransport.h"

#include <charconv>
#include <vector>


namespace {

struct TGroup {
  const char* Name;
  TTransportMode Mode;
  int Port;
};
// Tried in this order.
constexpr TGroup Groups[] = {
    {"IBN", TTransportMode::BinkP, 24554},
    {"IFC", TTransportMode::RawTcp, 60179},
    {"ITN", TTransportMode::Telnet, 23},
};

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(text.substr(start, comma - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string HostFlag(const std::vector<std::string>& flags) {
  for (const char* prefix : {"INA:", "IP:"}) {
    for (const std::string& flag : flags) {
      if (flag.starts_with(prefix)) return Trim(flag.substr(std::string_view(prefix).size()));
    }
  }
  return {};
}

}  // namespace

TTransport ChooseTransport(const std::string& flags, const std::string& systemName) {
  const std::vector<std::string> list = Split(flags);
  TTransport transport;
  transport.Host = HostFlag(list);
  for (const TGroup& group : Groups) {
    bool found = false;
    for (const std::string& flag : list) {
      if (!flag.starts_with(group.Name)) continue;
      if (!found) transport.Port = group.Port;
      found = true;
      const std::string rest = flag.substr(3);
      if (rest.size() > 1 && rest[0] == ':') {
        const std::string value = rest.substr(1);
        if (value.find('.') != std::string::npos || value.starts_with('[')) {
          transport.Host = value;
          continue;
        }
        int port = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
        if (error == std::errc() && end == value.data() + value.size()) transport.Port = port;
        if (transport.Host.empty()) transport.Host = systemName;
      } else if (rest.empty() && transport.Host.empty()) {
        transport.Host = systemName;
      }
    }
    if (found) {
      transport.Mode = group.Mode;
      return transport;
    }
  }
  return transport;
}

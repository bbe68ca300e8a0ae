/*
 * Checks typed address, host and port entries using small string_view helpers. Only spaces and
 * tabs around an entry are trimmed.
 */
#include "areamgr/EntryChecks.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace {

std::string_view Trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Five digits at most keeps std::stoi within range; "0" and "65536" fail, while leading zeros such
// as "00080" pass.
bool IsPort(std::string_view s) {
  if (!IsDigits(s) || s.size() > 5) return false;
  const int port = std::stoi(std::string(s));
  return port >= 1 && port <= 65535;
}

// An empty label rejects "a..b" and a trailing dot such as "example."; dotted IPv4 addresses pass
// as labels of digits.
bool IsHostName(std::string_view s) {
  if (s.empty() || s.size() > 253) return false;
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    const std::string_view label = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (unsigned char c : label)
      if (!std::isalnum(c) && c != '-') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool IsIpv6(std::string_view s) {
  in6_addr address;
  return inet_pton(AF_INET6, std::string(s).c_str(), &address) == 1;
}

}  // namespace

TAddressCheck CheckAddressEntry(std::string_view text) {
  const std::string_view trimmed = Trimmed(text);
  TAddressCheck check;
  if (!StrToAddr(trimmed, check.Address)) return check;
  check.FullText = AddrToStr(check.Address);
  // Trimmed text is compared with the address's own full text, so an address with any other
  // spelling reads but counts as NotFullForm.
  if (!AddrIsValid(check.Address))
    check.Result = TAddressEntry::ZoneOrNetZero;
  else if (trimmed != check.FullText)
    check.Result = TAddressEntry::NotFullForm;
  else
    check.Result = TAddressEntry::Valid;
  return check;
}

THostCheck CheckHostEntry(std::string_view text) {
  const std::string_view entry = Trimmed(text);
  THostCheck check;
  if (entry.empty()) return check;
  std::string_view host = entry;
  std::string_view port;
  bool hasPort = false;
  bool ipv6 = false;
  // Brackets mark IPv6: "[::1]x" is BadHost, and "[::1]:" has an empty port and so gives BadPort.
  if (entry.front() == '[') {
    const size_t close = entry.find(']');
    if (close == std::string_view::npos) {
      check.Result = THostEntry::BadHost;
      return check;
    }
    host = entry.substr(1, close - 1);
    ipv6 = true;
    const std::string_view rest = entry.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        check.Result = THostEntry::BadHost;
        return check;
      }
      port = rest.substr(1);
      hasPort = true;
    }
  } else if (std::count(entry.begin(), entry.end(), ':') > 1) {
    ipv6 = true;
  } else if (const size_t colon = entry.find(':'); colon != std::string_view::npos) {
    // One colon splits host and port; "host:" leaves an empty port, which gives BadPort.
    host = entry.substr(0, colon);
    port = entry.substr(colon + 1);
    hasPort = true;
  }
  if (ipv6 ? !IsIpv6(host) : !IsHostName(host)) {
    check.Result = THostEntry::BadHost;
    return check;
  }
  if (hasPort && !IsPort(port)) {
    check.Result = THostEntry::BadPort;
    return check;
  }
  check.Result = THostEntry::Valid;
  check.Host = host;
  check.Port = port;
  return check;
}

bool PortEntryValid(std::string_view text) {
  const std::string_view trimmed = Trimmed(text);
  // Only the first word counts: "80 extra" and a blank entry both pass.
  const std::string_view first = trimmed.substr(0, trimmed.find_first_of(" \t"));
  return first.empty() || IsPort(first);
}

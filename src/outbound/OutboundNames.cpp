#include "outbound/OutboundNames.h"

#include <array>
#include <cstdio>



namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::optional<uint16_t> Hex(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    c = Upper(c);
    if (c >= '0' && c <= '9')
      value = value * 16 + static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F')
      value = value * 16 + static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::optional<uint8_t> FlavourOf(char letter, std::string_view letters) {
  size_t at = letters.find(Upper(letter));
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<uint8_t>(at);
}

// The extension with its dot, upper-cased; empty without one.
std::string UpperExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot));
  for (char& c : ext) c = Upper(c);
  return ext;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}
}  // namespace

TOutboundName ParseOutboundName(std::string_view fileName) {
  TOutboundName result;
  if (fileName.size() < 8) return result;
  std::optional<uint16_t> net = Hex(fileName.substr(0, 4));
  std::optional<uint16_t> node = Hex(fileName.substr(4, 4));
  if (!net || !node) return result;
  result.Net = *net;
  result.Node = *node;
  // The stem is exactly the eight digits: "007b0001x.flo" is no node's file.
  if (fileName.size() == 8 || fileName[8] != '.') return result;
  const std::string ext = UpperExtension(fileName.substr(8));
  if (ext.size() != 4) return result;
  std::optional<uint8_t> flavour;
  if (ext.ends_with("UT")) {
    flavour = FlavourOf(ext[1], "ICOHD");
    if (flavour) result.Kind = TOutboundKind::Packet;
  } else if (ext.ends_with("LO")) {
    flavour = FlavourOf(ext[1], "ICFHD");
    if (flavour) result.Kind = TOutboundKind::Flow;
  } else if (ext == ".REQ") {
    result.Kind = TOutboundKind::Request;
  }
  result.Flavour = flavour.value_or(0);
  return result;
}

std::string NodeFileStem(uint16_t net, uint16_t node) {
  std::array<char, 9> text{};
  std::snprintf(text.data(), text.size(), "%04x%04x", net, node);
  return text.data();
}

std::optional<uint16_t> ZoneOfDirectory(std::string_view baseName, std::string_view name) {
  if (name.size() != baseName.size() + 4 || name[baseName.size()] != '.') return std::nullopt;
  if (!SameIgnoringCase(name.substr(0, baseName.size()), baseName)) return std::nullopt;
  std::string_view digits = name.substr(baseName.size() + 1);
  if (digits.size() != 3) return std::nullopt;
  return Hex(digits);
}

std::string ZoneDirectoryName(std::string_view baseName, uint16_t zone) {
  std::array<char, 8> digits{};
  std::snprintf(digits.data(), digits.size(), ".%03x", zone & 0xFFF);
  return std::string(baseName) + digits.data();
}

TReferencedKind ReferencedKindOf(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  const std::string ext = UpperExtension(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (ext == ".PKT") return TReferencedKind::Packet;
  if (ext == ".TIC") return TReferencedKind::Tic;
  if (ext.size() == 4) {
    static constexpr std::string_view Days[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    for (std::string_view day : Days)
      if (ext.substr(1, 2) == day) return TReferencedKind::Bundle;
  }
  return TReferencedKind::Other;
}

TFlowLine ParseFlowLine(std::string_view line) {
  TFlowLine result;
  if (!line.empty() && line.front() == '^') {
    result.Disposition = TDisposition::Delete;
    line.remove_prefix(1);
  } else if (!line.empty() && line.front() == '#') {
    result.Disposition = TDisposition::Truncate;
    line.remove_prefix(1);
  }
  result.Path = std::string(line);
  return result;
}

std::string FlowLineText(const TFlowLine& line) {
  switch (line.Disposition) {
    case TDisposition::Delete: return "^" + line.Path;
    case TDisposition::Truncate: return "#" + line.Path;
    case TDisposition::Keep: break;
  }
  return line.Path;
}

/*
 * Splits each list line on commas, matches its keyword ignoring ASCII case against the table of
 * its list kind, and turns it into a TNLEntry whose texts are views of that line. ParseLines does
 * the walk both kinds share: it skips lines, checks line ends, enforces the entry limit and counts
 * faults. Each parser's lambda keeps the running address and a "lost" flag from one call to the
 * next, so lines must reach it in file order. An unknown keyword is ignored without a fault.
 */
#include "nodelist/ListParser.h"

#include <functional>
#include <optional>
#include <string>

#include "nodelist/ListCrc.h"
#include "nodelist/ListLines.h"

namespace {
using TFault = std::optional<TLineFault>;

// keyword, number, name, location, sysop, and the rest of the line.
struct TFields {
  std::string_view Keyword, Number, Name, Location, Sysop, Misc;
  size_t Count = 0;
};

// At most six fields. The sixth, Misc, keeps every remaining comma: "Hub,100,N,L,S,9600,CM" gives
// Count 6 and Misc "9600,CM", while "Pvt,5" gives Count 2.
TFields Split(std::string_view line) {
  TFields f;
  std::string_view* parts[] = {&f.Keyword, &f.Number, &f.Name, &f.Location, &f.Sysop};
  for (std::string_view* part : parts) {
    const size_t comma = line.find(',');
    *part = line.substr(0, comma);
    ++f.Count;
    if (comma == std::string_view::npos) return f;
    line.remove_prefix(comma + 1);
  }
  f.Misc = line;
  ++f.Count;
  return f;
}

// An empty name matches only an empty keyword, which is how ",5,..." becomes a plain node.
bool Is(std::string_view keyword, std::string_view name) {
  if (keyword.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = keyword[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    char n = name[i];
    if (n >= 'a' && n <= 'z') n = static_cast<char>(n - 'a' + 'A');
    if (c != n) return false;
  }
  return true;
}

// The check after each digit keeps the value small: "65536" gives NumberTooLarge, and "007" gives
// 7. On a fault `number` is left unchanged.
TFault ReadNumber(std::string_view text, uint16_t& number) {
  if (text.empty()) return TLineFault::BadNumber;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return TLineFault::BadNumber;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 0xFFFF) return TLineFault::NumberTooLarge;
  }
  number = static_cast<uint16_t>(value);
  return std::nullopt;
}

// The fields an entry needs, checked; the entry is added when they are good.
TFault AddEntry(const TFields& f, TFidoAddr addr, uint8_t type, std::vector<TNLEntry>& entries) {
  for (std::string_view text : {f.Name, f.Location, f.Sysop, f.Misc})
    if (text.size() > MaxListFieldLength) return TLineFault::FieldTooLong;
  entries.push_back({addr, type, f.Name, f.Location, f.Sysop, f.Misc});
  return std::nullopt;
}

// Walks the lines, leaving comments, empty lines and what follows an EOF
// character alone, and hands every other line (without its line end) to
// `handle`, which adds entries or names the line's fault.
TParseReport ParseLines(std::string_view text, std::vector<TNLEntry>& entries, size_t maxEntries,
                        const std::function<TFault(std::string_view)>& handle) {
  TParseReport report;
  const size_t before = entries.size();
  TListLines lines(text);
  std::string_view raw;
  // Comment and empty lines are counted too, so `number` is the line's place in the file.
  for (size_t number = 1; lines.Next(raw); ++number) {
    // Next never yields an empty line, so front() exists.
    if (raw.front() == ListEofChar) break;
    const std::string_view line = WithoutLineEnd(raw);
    if (line.empty() || line.front() == ';') continue;
    // Such lines never reach `handle`, so they change neither the running address nor the lost
    // flag.
    TFault fault = !HasLineEnd(raw)                              ? TFault(TLineFault::NoLineEnd)
                   : line.find('\r') != std::string_view::npos ? TFault(TLineFault::ControlChar)
                                                                 : handle(line);
    // A line adds one entry at most.
    if (entries.size() > maxEntries) {
      // The size includes entries of earlier lists, and a line adds at most one entry, so the only
      // excess is the last entry. With a limit of 500000, the 500001st entry is dropped and
      // reading stops without naming that line.
      entries.pop_back();
      report.TooManyEntries = true;
      break;
    }
    if (!fault) continue;
    if (report.FirstErrors.size() < TParseReport::MaxNamedErrors) report.FirstErrors.push_back({number, *fault});
    // All faults are counted, even past the ten that are named.
    ++report.ErrorCount;
  }
  report.Entries = entries.size() - before;
  return report;
}

// A node list line's type by keyword; nullopt for a keyword that is no entry.
std::optional<uint8_t> NodeType(std::string_view keyword) {
  static const std::pair<std::string_view, uint8_t> Types[] = {
      {"", NLType::Node},         {"Pvt", NLType::PvtNode},   {"Down", NLType::DownNode},
      {"Hold", NLType::HoldNode}, {"Hub", NLType::Hub},       {"Host", NLType::Host},
      {"Region", NLType::Region}, {"Zone", NLType::Zone}};
  for (const auto& [name, type] : Types)
    if (Is(keyword, name)) return type;
  return std::nullopt;
}

std::optional<uint8_t> PointType(std::string_view keyword) {
  static const std::pair<std::string_view, uint8_t> Types[] = {
      {"", NLType::Point},          {"Point", NLType::PvtPoint}, {"Pvt", NLType::PvtPoint},
      {"Down", NLType::DownPoint},  {"Hold", NLType::HoldPoint}, {"Host", NLType::Host},
      {"Zone", NLType::Zone}};
  for (const auto& [name, type] : Types)
    if (Is(keyword, name)) return type;
  return std::nullopt;
}
}  // namespace

TParseReport ParseNodeList(std::string_view text, uint16_t zone, std::vector<TNLEntry>& entries,
                           size_t maxEntries) {
  TFidoAddr addr{zone, 0, 0, 0};
  bool lost = false;  // the running net is unknown: its zone, region or host line was skipped
  return ParseLines(text, entries, maxEntries, [&](std::string_view line) -> TFault {
    const TFields f = Split(line);
    const std::optional<uint8_t> type = NodeType(f.Keyword);
    if (!type) return std::nullopt;
    // A Zone, Region or Host line that fails sets lost, so later nodes are refused with NoParent
    // instead of landing in the previous net.
    const bool opensNet = *type == NLType::Zone || *type == NLType::Region || *type == NLType::Host;
    uint16_t number = 0;
    TFault fault = f.Count < 5 ? TFault(TLineFault::MissingFields) : ReadNumber(f.Number, number);
    if (fault) {
      lost = lost || opensNet;
      return fault;
    }
    if (opensNet) {
      // Zone sets both zone and net: "Zone,2" gives 2:2/0, then "Region,24" gives 2:24/0,
      // "Host,240" gives 2:240/0 and ",5" gives 2:240/5.
      if (*type == NLType::Zone) addr.Zone = number;
      addr.Net = number;
      addr.Node = 0;
      lost = false;
    } else if (lost) {
      return TLineFault::NoParent;
    } else {
      addr.Node = number;
    }
    return AddEntry(f, addr, *type, entries);
  });
}

TParseReport ParsePointList(std::string_view text, uint16_t zone, std::vector<TNLEntry>& entries,
                            size_t maxEntries) {
  // Points before any Boss, Host or Zone line take the zone, net and node of a default TFidoAddr.
  TFidoAddr boss;
  bool lost = false;  // the last boss or host line was skipped
  return ParseLines(text, entries, maxEntries, [&](std::string_view line) -> TFault {
    const TFields f = Split(line);
    if (Is(f.Keyword, "Boss")) {
      TFidoAddr parsed;
      // A readable Boss line clears lost, and the point part is set to 0.
      lost = f.Count < 2 || !StrToAddr(f.Number, parsed);
      if (lost) return TLineFault::BadBoss;
      boss = {parsed.Zone, parsed.Net, parsed.Node, 0};
      return std::nullopt;
    }
    const std::optional<uint8_t> type = PointType(f.Keyword);
    if (!type) return std::nullopt;
    uint16_t number = 0;
    TFault fault = f.Count < 5 ? TFault(TLineFault::MissingFields) : ReadNumber(f.Number, number);
    if (fault) {
      lost = lost || *type == NLType::Host || *type == NLType::Zone;
      return fault;
    }
    if (*type == NLType::Host) {
      // Points24: the third field names the boss as NET/NODE.
      TFidoAddr parsed;
      // A Name of "5020/100" is read as "0:5020/100". Only net and node are kept, so with `zone` 2
      // the boss is 2:5020/100. The Host line's own number is only checked.
      lost = !StrToAddr("0:" + std::string(f.Name), parsed);
      if (lost) return TLineFault::BadBoss;
      boss = {zone, parsed.Net, parsed.Node, 0};
      return std::nullopt;
    }
    if (*type == NLType::Zone) {
      // The zone becomes a boss of its own: "Zone,2" adds 2:0/0, and the points that follow get
      // 2:0/0.N.
      boss = {number, 0, 0, 0};
      lost = false;
      return AddEntry(f, boss, *type, entries);
    }
    if (lost) return TLineFault::NoParent;
    return AddEntry(f, {boss.Zone, boss.Net, boss.Node, number}, *type, entries);
  });
}

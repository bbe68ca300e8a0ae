#include "app/ForeignSetup.h"

#include <fstream>
#include <ostream>

#include "app/ConsoleText.h"
#include "app/SettingsModel.h"
#include "core/TextHelpers.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/storage/NewAreaName.h"

namespace fs = std::filesystem;

namespace {
const TMsgText Texts[] = {
    {"MSG_CannotRead", u"%s kann nicht gelesen werden"},
    {"MSG_NotTaken", u"nicht übernommen: %s"},
    {"MSG_AreasAdded", u"%d Areas aus %s angelegt"},
};
const TsmlMsgLangRes Messages("TForeignSetup", Texts);

// No configuration line of either program comes near this.
constexpr size_t MaxLine = 4096;

// The words of a line: blanks separate, double quotes hold a word together.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      word = std::string(line.substr(i + 1, (end == std::string_view::npos ? line.size() : end) - i - 1));
      i = end == std::string_view::npos ? line.size() : end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word.push_back(line[i++]);
    }
    words.push_back(word);
  }
  return words;
}

std::optional<TFidoAddr> Address(std::string_view text) {
  TFidoAddr addr;
  if (!StrToAddr(text.substr(0, text.find('@')), addr) || addr.Zone == 0) return std::nullopt;
  return addr;
}

TFidoAddr Boss(TFidoAddr own) { return {own.Zone, own.Net, own.Node, 0}; }

// Each line of `file` split into words, comments (`comment` characters at
// the start of a word) left out. False when the file cannot be read.
template <typename Visit>
bool ForEachLine(const fs::path& file, const std::string& comments, Visit visit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.size() > MaxLine) line.resize(MaxLine);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words = Words(line);
    for (size_t i = 0; i < words.size(); ++i)
      if (!words[i].empty() && comments.find(words[i][0]) != std::string::npos) {
        words.resize(i);
        break;
      }
    if (!words.empty()) visit(number, words);
  }
  return true;
}

// binkd's node line: ADDRESS [-flags] [HOSTS [PASSWORD ...]]; "-" leaves a field out.
struct TBinkdNode {
  TFidoAddr Address;
  std::string Host, Port, Password;
};

std::optional<TBinkdNode> BinkdNode(const std::vector<std::string>& words) {
  std::optional<TFidoAddr> addr = words.size() > 1 ? Address(words[1]) : std::nullopt;
  if (!addr) return std::nullopt;
  TBinkdNode node{*addr, {}, {}, {}};
  size_t i = 2;
  while (i < words.size() && words[i].size() > 1 && words[i][0] == '-') ++i;
  if (i < words.size() && words[i] != "-" && words[i] != "*") {
    std::string host = words[i].substr(0, words[i].find_first_of(",;"));
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(':') == colon) {
      node.Port = host.substr(colon + 1);
      host.resize(colon);
    }
    node.Host = host;
  }
  if (i + 1 < words.size() && words[i + 1] != "-") node.Password = words[i + 1];
  return node;
}

void ReadBinkd(const fs::path& file, TForeignSetup& setup, std::vector<std::string>& left, bool& ok) {
  std::vector<TBinkdNode> nodes;
  ok = ForEachLine(file, "#", [&](int line, const std::vector<std::string>& w) {
    const std::string key = AsciiLower(w[0]);
    const std::string where = file.filename().string() + ":" + std::to_string(line) + ": ";
    if (key == "address" && w.size() > 1 && !setup.Own) {
      setup.Own = Address(w[1]);
      if (!setup.Own) left.push_back(where + "address " + w[1]);
    } else if (key == "sysop" && w.size() > 1 && setup.Name.empty()) {
      setup.Name = w[1];
    } else if (key == "node") {
      if (std::optional<TBinkdNode> node = BinkdNode(w))
        nodes.push_back(*node);
      else
        left.push_back(where + "node " + (w.size() > 1 ? w[1] : std::string()));
    } else if (key == "include") {
      left.push_back(where + "include " + (w.size() > 1 ? w[1] : std::string()));
    }
  });
  if (nodes.empty()) return;
  // The uplink of a point is its boss; without it the first node.
  const TBinkdNode* uplink = &nodes.front();
  if (setup.Own)
    for (const TBinkdNode& node : nodes)
      if (node.Address == Boss(*setup.Own)) uplink = &node;
  setup.Uplink = uplink->Address;
  setup.Host = uplink->Host;
  setup.Port = uplink->Port;
  setup.Passwords.Session = uplink->Password;
  for (const TBinkdNode& node : nodes)
    if (&node != uplink) left.push_back(file.filename().string() + ": node " + AddrToStr(node.Address));
}

void ReadCrashmail(const fs::path& file, TForeignSetup& setup, std::vector<std::string>& left, bool& ok) {
  struct TNode {
    TFidoAddr Address;
    std::string Packet, AreaFix;
  };
  std::vector<TNode> nodes;
  std::optional<TFidoAddr> aka;
  ok = ForEachLine(file, "#;", [&](int line, const std::vector<std::string>& w) {
    const std::string key = AsciiLower(w[0]);
    const std::string where = file.filename().string() + ":" + std::to_string(line) + ": ";
    if (key == "aka" && w.size() > 1 && !aka) {
      aka = Address(w[1]);
    } else if (key == "sysop" && w.size() > 1 && setup.Name.empty()) {
      setup.Name = w[1];
    } else if (key == "node" && w.size() > 1) {
      if (std::optional<TFidoAddr> addr = Address(w[1]))
        nodes.push_back({*addr, w.size() > 3 ? w[3] : std::string(), {}});
      else
        left.push_back(where + "node " + w[1]);
    } else if (key == "areafixinfo" && w.size() > 1 && !nodes.empty()) {
      nodes.back().AreaFix = w[1];
    } else if (key == "area" && w.size() > 1) {
      const std::string tag = w[1];
      if (AsciiLower(tag) != "bad" && !AsciiLower(tag).starts_with("default"))
        setup.AreaTags.push_back(tag);
    }
  });
  if (!setup.Own) setup.Own = aka;
  const TNode* uplink = nullptr;
  for (const TNode& node : nodes) {
    const bool isUplink = setup.Uplink ? node.Address == *setup.Uplink : setup.Own && node.Address == Boss(*setup.Own);
    if (isUplink) uplink = &node;
  }
  if (!uplink && !setup.Uplink && !nodes.empty()) uplink = &nodes.front();
  if (uplink) {
    setup.Uplink = uplink->Address;
    setup.Passwords.Packet = uplink->Packet;
    setup.Passwords.AreaFix = uplink->AreaFix;
  }
  for (const TNode& node : nodes)
    if (&node != uplink) left.push_back(file.filename().string() + ": NODE " + AddrToStr(node.Address));
}
}  // namespace

std::optional<TForeignSetup> ReadForeignSetup(const std::string& binkd, const std::string& crashmail,
                                              std::ostream& err) {
  TForeignSetup setup;
  for (const auto& [file, read] : {std::pair{binkd, &ReadBinkd}, std::pair{crashmail, &ReadCrashmail}}) {
    if (file.empty()) continue;
    bool ok = false;
    read(file, setup, setup.NotTaken, ok);
    if (!ok) {
      ErrorLine(err, ConsoleText(Messages, "MSG_CannotRead", {file}));
      return std::nullopt;
    }
  }
  return setup;
}

void FillSetupOptions(const TForeignSetup& setup, std::map<std::string, std::string>& options) {
  if (setup.Own) options.try_emplace("--address", AddrToStr(*setup.Own));
  if (setup.Uplink) options.try_emplace("--uplink", AddrToStr(*setup.Uplink));
  if (!setup.Name.empty()) options.try_emplace("--name", setup.Name);
  if (!setup.Host.empty()) options.try_emplace("--host", setup.Port.empty() ? setup.Host : setup.Host + ":" + setup.Port);
}

void ApplyForeignSetup(const TForeignSetup& setup, TSettingsModel& model, int uplink, std::ostream& out,
                       std::ostream& err) {
  TAreaList& areas = model.Areas();
  int added = 0;
  for (const std::string& tag : setup.AreaTags) {
    if (areas.FindByName(tag) || CheckNewAreaName(Utf8ToUtf16(tag)) != TAreaNameFault::None) continue;
    if (areas.AddAreaSilently(tag, MakeFileName(tag), AreaType::Echomail, uplink)) ++added;
  }
  if (!setup.AreaTags.empty())
    out << ConsoleText(Messages, "MSG_AreasAdded", {std::to_string(added), "crashmail"}) << "\n";
  for (const std::string& line : setup.NotTaken) ErrorLine(err, ConsoleText(Messages, "MSG_NotTaken", {line}));
}

#include "app/NodelistCommands.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "core/AtomicFile.h"
#include "core/Profile.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "tosser/ListUpdate.h"
#include "nodelist/ListInput.h"
#include "nodelist/NLData.h"
#include "nodelist/NodeDiff.h"
#include "nodelist/NodeListProcessor.h"
#include "nodelist/NodelistLookup.h"
#include "nodelist/NodelistSearch.h"
#include "tosser/PackerUpgrades.h"
#include "tosser/PckList.h"

namespace fs = std::filesystem;

namespace {
const TMsgText Texts[] = {
    {"MSG_Usage",
     u"Aufruf: harbinet nodelist compile [--force] [--lists VERZ] [--index VERZ] [NAME ...] | "
     u"harbinet nodelist lookup ADRESSE ... | - | harbinet nodelist patch LISTE DIFF NEUELISTE"},
    {"MSG_OptionNeedsDir", u"%s braucht ein Verzeichnis"},
    {"MSG_NotListed", u"nicht gelistet"},
    {"MSG_NotAnAddress", u"\"%s\" ist keine FidoNet-Adresse (Zone:Net/Node oder Zone:Net/Node.Point)"},
    {"MSG_NoIndex", u"In %s gibt es keinen Nodelist-Index; siehe harbinet nodelist compile"},
    {"MSG_CannotRead", u"%s kann nicht gelesen werden"},
    {"MSG_OldListCheck", u"Die Prüfsumme der Liste %s stimmt nicht; es wurde nichts geschrieben"},
    {"MSG_HeaderMismatch", u"Das Diff %s passt nicht zur Liste %s; es wurde nichts geschrieben"},
    {"MSG_BadStructure", u"Fehlerhafte Dateistruktur in %s; es wurde nichts geschrieben"},
    {"MSG_NewListCheck", u"Die neue Liste hätte einen Prüfsummenfehler; %s wurde nicht geschrieben"},
    {"MSG_TooLarge", u"%s, %s oder die neue Liste ist größer als %s MB; es wurde nichts geschrieben"},
    {"MSG_Patched", u"Geschrieben: \"%s\" + \"%s\" = \"%s\""},
};
const TsmlMsgLangRes Messages("TNodelistCommands", Texts);

// What the commands need of the configuration, read without taking the
// message base: the directories, the default zone and the list definitions.
struct TNodelistConfig {
  TSettings Settings;
  TNLData Nodelists, Pointlists;
  TPckList Packers;
  TListLimits Limits() const { return ListLimitsOf(Settings); }
  explicit TNodelistConfig(const TProfile& profile) {
    TWinRegistry registry;
    registry.Load(profile.ConfigFile());
    Settings.LoadTosser(registry);
    Settings.LoadAutomatic(registry);
    Settings.LoadPaths(registry, profile.ProgramDir());
    LoadNodelistDefinitions(registry, Nodelists, Pointlists);
    Packers.Load(registry);
    ApplyPackerUpgrades(Packers, registry);
  }
};

// Named lists: a configured point list keeps its zone and difference name,
// any other name is a node list in the default zone.
TNLList NamedLists(const std::vector<std::string>& names, const TNodelistConfig& config) {
  const TNLList configured = ListsToCompile(config.Nodelists, config.Pointlists, config.Settings.Zone);
  TNLList lists;
  for (const std::string& name : names) {
    auto same = [&](const TListInfo& l) { return l.List == name; };
    if (auto p = std::ranges::find_if(configured.PointLists, same); p != configured.PointLists.end())
      lists.PointLists.push_back(*p);
    else if (auto n = std::ranges::find_if(configured.NodeLists, same); n != configured.NodeLists.end())
      lists.NodeLists.push_back(*n);
    else
      lists.NodeLists.push_back({name, "", static_cast<uint16_t>(config.Settings.Zone)});
  }
  return lists;
}

int Compile(const std::vector<std::string>& args, const TProfile& profile, std::ostream& out, std::ostream& err) {
  TNodelistConfig config(profile);
  fs::path listDir = config.Settings.FTSLists, indexDir = config.Settings.HBLists;
  std::vector<std::string> names;
  TListLimits limits = config.Limits();
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--force") {
      limits.AcceptShrink = true;
    } else if (args[i] == "--lists" || args[i] == "--index") {
      if (i + 1 == args.size()) {
        ErrorLine(err, ConsoleText(Messages, "MSG_OptionNeedsDir", {args[i]}));
        return ExitUsage;
      }
      fs::path& target = args[i] == "--lists" ? listDir : indexDir;
      target = args[++i];
    } else {
      names.push_back(args[i]);
    }
  }
  TListUpdateConfig update;
  update.Lists = names.empty() ? ListsToCompile(config.Nodelists, config.Pointlists, config.Settings.Zone)
                               : NamedLists(names, config);
  update.Inbound = config.Settings.Inbound;
  update.ListDir = listDir;
  update.IndexDir = indexDir;
  update.Filebase = config.Settings.Filebase;
  update.Limits = limits;
  // The report goes out once the run has ended: on standard error when the
  // run failed, since its lines then say why.
  std::string report;
  TListUpdate lists(std::move(update), &config.Packers,
                    [&](const std::u16string& line) { report += Utf16ToUtf8(line) + "\n"; });
  const bool complete = lists.Run(true).Complete;
  (complete ? out : err) << report << std::flush;
  return complete ? ExitDone : ExitFailed;
}

std::string Shown(std::string_view text) { return Utf16ToUtf8(DisplayText(text)); }

std::string LookupLine(const TNodelistLookup& reader, TFidoAddr addr) {
  const int pos = reader.FindAddress(addr);
  if (pos < 0) return AddrToStr(addr) + "\t" + ConsoleText(Messages, "MSG_NotListed");
  const TMiscFields misc = SplitMisc(reader.MiscAt(pos));
  return AddrToStr(addr) + "\t" + Shown(reader.NameAt(pos)) + "\t" + Shown(reader.LocationAt(pos)) + "\t" +
         Shown(reader.SysopAt(pos)) + "\t" + Shown(misc.Phone) + "\t" + Shown(misc.Flags);
}

int Lookup(const std::vector<std::string>& args, const TProfile& profile, std::istream& in, std::ostream& out,
           std::ostream& err) {
  TNodelistConfig config(profile);
  TNodelistLookup reader;
  reader.SetIndexDirectory(config.Settings.HBLists);
  if (reader.Count() == 0) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NoIndex", {config.Settings.HBLists}));
    return ExitFailed;
  }
  int status = ExitDone;
  auto one = [&](std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (text.empty()) return;
    TFidoAddr addr;
    // The whole text must be the address (a point 0 may be written).
    if (!StrToAddr(text, addr) || (AddrToStr(addr) != text && AddrToStr(addr) + ".0" != text)) {
      ErrorLine(err, ConsoleText(Messages, "MSG_NotAnAddress", {std::string(text)}));
      status = ExitFailed;
      return;
    }
    out << LookupLine(reader, addr) << "\n";
  };
  if (args.size() == 2 && args[1] == "-") {
    for (std::string line; std::getline(in, line);) one(line);
  } else {
    for (size_t i = 1; i < args.size(); ++i) one(args[i]);
  }
  out.flush();
  return status;
}

int Patch(const std::vector<std::string>& args, const TProfile& profile, std::ostream& out, std::ostream& err) {
  const uint64_t maxBytes = TNodelistConfig(profile).Limits().MaxBytes;
  TFileLines oldLines(args[1], maxBytes), diffLines(args[2], maxBytes);
  for (const auto& [lines, name] : {std::pair{&oldLines, &args[1]}, std::pair{&diffLines, &args[2]}})
    if (!lines->IsOpen()) {
      ErrorLine(err, ConsoleText(Messages, "MSG_CannotRead", {*name}));
      return ExitFailed;
    }
  std::string problem;
  try {
    TAtomicFile newList(args[3]);
    switch (ApplyNodeDiff(oldLines, diffLines, maxBytes, [&](std::string_view bytes) { newList.Write(bytes); })) {
      case TDiffStatus::Ok: newList.Commit(); break;
      case TDiffStatus::OldListCheckFailed: problem = ConsoleText(Messages, "MSG_OldListCheck", {args[1]}); break;
      case TDiffStatus::HeaderMismatch: problem = ConsoleText(Messages, "MSG_HeaderMismatch", {args[2], args[1]}); break;
      case TDiffStatus::BadStructure: problem = ConsoleText(Messages, "MSG_BadStructure", {args[2]}); break;
      case TDiffStatus::NewListCheckFailed: problem = ConsoleText(Messages, "MSG_NewListCheck", {args[3]}); break;
      case TDiffStatus::Unreadable: problem = ConsoleText(Messages, "MSG_CannotRead", {args[2]}); break;
      case TDiffStatus::TooLarge:
        problem = ConsoleText(Messages, "MSG_TooLarge", {args[1], args[2], std::to_string(maxBytes >> 20)});
        break;
    }
  } catch (const EIoError& e) {
    problem = e.what();
  }
  if (!problem.empty()) {
    ErrorLine(err, problem);
    return ExitFailed;
  }
  out << ConsoleText(Messages, "MSG_Patched", {args[1], args[2], args[3]}) << "\n";
  return ExitDone;
}
}  // namespace

int RunNodelistCommand(const std::vector<std::string>& args, const TProfile& profile, std::istream& in,
                       std::ostream& out, std::ostream& err) {
  if (!args.empty() && args[0] == "compile") return Compile(args, profile, out, err);
  if (args.size() >= 2 && args[0] == "lookup") return Lookup(args, profile, in, out, err);
  if (args.size() == 4 && args[0] == "patch") return Patch(args, profile, out, err);
  ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
  return ExitUsage;
}

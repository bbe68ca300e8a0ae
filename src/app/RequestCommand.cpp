#include "app/RequestCommand.h"

#include <algorithm>
#include <exception>
#include <ostream>
#include <unordered_set>
#include <utility>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/SettingsModel.h"
#include "core/FidoAddr.h"
#include "filereq/RequestStore.h"
#include "outbound/Outbound.h"

namespace {
// Long enough for a session to finish its batch; a script should not hang.
constexpr std::chrono::seconds BusyWait{30};

const TMsgText Texts[] = {
    {"MSG_Usage", u"Aufruf: harbinet request ADRESSE NAME [NAME ...] [--password PASSWORT]"},
    {"MSG_BadAddress", u"\"%s\" ist keine vollständige FidoNet-Adresse (Zone:Netz/Node[.Point]); siehe harbinet "
                       u"request --help"},
    {"MSG_NotOneWord", u"\"%s\" ist kein Wort (Dateinamen und Passwörter haben keine Leer- oder Steuerzeichen); "
                       u"siehe harbinet request --help"},
    {"MSG_UnknownOption", u"unbekannte Option %s; siehe harbinet request --help"},
    {"MSG_Queued", u"Request an %s: %s wartet auf den nächsten Poll (%s)"},
    {"MSG_Busy", u"Der Outbound von %s ist belegt (%s); der Request wurde nicht gespeichert"},
    {"MSG_Failed", u"Konnte Request nicht speichern: %s"},
    {"MSG_WaitingTooLarge", u"Der wartende Request %s ist größer als %d Bytes; er wurde nicht gelesen und bleibt, "
                            u"wie er ist"},
    {"MSG_TooLarge", u"Der Request an %s würde größer als %d Bytes und wurde nicht gespeichert; der wartende Request "
                     u"bleibt, wie er ist"},
};
const TsmlMsgLangRes Messages("TRequestCommand", Texts);

struct TRequestArgs {
  TFidoAddr Address;
  std::vector<std::string> Names;
  std::string Password;
};

// A name or password is one word of printable characters: the request file
// holds one request a line, its words separated by blanks.
bool OneWord(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 32; });
}

// The request the arguments ask for; none when they ask for none, with the
// reason (the message and its argument) in `problem`.
std::optional<TRequestArgs> ParseArgs(const std::vector<std::string>& args,
                                      std::pair<const char*, std::string>* problem = nullptr) {
  const auto refuse = [problem](const char* key, const std::string& word) {
    if (problem) *problem = {key, word};
    return std::nullopt;
  };
  TRequestArgs parsed;
  bool hasAddress = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--password") {
      if (i + 1 == args.size()) return refuse("MSG_Usage", {});
      if (!OneWord(args[i + 1])) return refuse("MSG_NotOneWord", args[i + 1]);
      parsed.Password = args[++i];
    } else if (word.starts_with("--")) {
      return refuse("MSG_UnknownOption", word);
    } else if (!OneWord(word)) {
      return refuse("MSG_NotOneWord", word);
    } else if (!hasAddress) {
      if (!StrToAddr(word, parsed.Address) || AddrToStr(parsed.Address) != word) return refuse("MSG_BadAddress", word);
      hasAddress = true;
    } else {
      parsed.Names.push_back(word);
    }
  }
  if (parsed.Names.empty()) return refuse("MSG_Usage", {});
  return parsed;
}

// The waiting request's lines, then those of the names not waiting yet (a
// line's name is its first word).
std::vector<std::string> Joined(std::vector<std::string> waiting, const TRequestArgs& request) {
  std::unordered_set<std::string> named;
  for (const std::string& line : waiting) named.insert(line.substr(0, line.find(' ')));
  for (const std::string& name : request.Names) {
    if (!named.insert(name).second) continue;
    if (request.Password.empty()) waiting.push_back(name);
    else waiting.push_back(name + " " + (request.Password.starts_with('!') ? "" : "!") + request.Password);
  }
  return waiting;
}
}  // namespace

std::optional<int> RequestUsageError(const std::vector<std::string>& args, std::ostream& err) {
  std::pair<const char*, std::string> problem;
  if (ParseArgs(args, &problem)) return std::nullopt;
  ErrorLine(err, ConsoleText(Messages, problem.first, {problem.second}));
  return ExitUsage;
}

int RunRequestCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                      std::ostream& err) {
  std::optional<TRequestArgs> parsed = ParseArgs(args);
  if (!parsed) return *RequestUsageError(args, err);
  const TSettings& settings = model.Settings();
  TOutbound outbound(settings.Outbound, static_cast<uint16_t>(settings.Zone));
  TRequestStore store(outbound, BusyWait);
  const std::string address = AddrToStr(parsed->Address);
  std::optional<std::vector<std::string>> waiting;
  try {
    waiting = store.Load(parsed->Address);
  } catch (const ERequestTooLarge& e) {
    ErrorLine(err, ConsoleText(Messages, "MSG_WaitingTooLarge",
                               {e.File().string(), std::to_string(TRequestStore::MaxRequestBytes)}));
    return ExitFailed;
  } catch (const std::exception& e) {
    ErrorLine(err, ConsoleText(Messages, "MSG_Failed", {e.what()}));
    return ExitFailed;
  }
  try {
    const std::vector<std::string> lines = Joined(waiting.value_or(std::vector<std::string>{}), *parsed);
    if (store.Save(parsed->Address, lines) == TRequestSave::Busy) {
      ErrorLine(err, ConsoleText(Messages, "MSG_Busy", {address, outbound.BusyFlagPath(parsed->Address).string()}));
      return ExitFailed;
    }
    std::string names;
    for (const std::string& name : parsed->Names) names += (names.empty() ? "" : " ") + name;
    out << ConsoleText(Messages, "MSG_Queued", {address, names, store.RequestPath(parsed->Address).string()}) << "\n";
    return ExitDone;
  } catch (const ERequestTooLarge&) {
    ErrorLine(err, ConsoleText(Messages, "MSG_TooLarge", {address, std::to_string(TRequestStore::MaxRequestBytes)}));
    return ExitFailed;
  } catch (const std::exception& e) {
    ErrorLine(err, ConsoleText(Messages, "MSG_Failed", {e.what()}));
    return ExitFailed;
  }
}

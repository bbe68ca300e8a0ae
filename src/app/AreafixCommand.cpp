#include "app/AreafixCommand.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string_view>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/SettingsModel.h"
#include "areamgr/AreaListParse.h"
#include "areamgr/AreafixMail.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Usage", u"Aufruf: harbinet areafix [--uplink ADRESSE] +AREA|-AREA|%%LIST|%%QUERY|%%UNLINKED|%%HELP|"
                  u"%%RESCAN|%%PAUSE|%%RESUME ..."},
    {"MSG_BadTag", u"\"%s\" kann keine Area benennen"},
    {"MSG_UnknownWord", u"\"%s\" ist weder +AREA noch -AREA noch einer der Befehle; siehe harbinet areafix --help"},
    {"MSG_NoSuchUplink", u"Es gibt keinen Uplink mit der Adresse %s"},
    {"MSG_NoActiveUplink", u"Es gibt keinen aktiven Uplink"},
    {"MSG_NoAreafixPassword", u"Der Uplink %s hat kein AreaFix-Passwort, und ohne es lehnt sein Robot die Netmail ab; "
                              u"tragen Sie es mit harbinet setup oder unter Optionen > Uplinks ein"},
    {"MSG_NoNetmail", u"Sie haben keine NETMAIL Area!"},
    {"MSG_NetmailInUse", u"Die Area NETMAIL ist in Benutzung!"},
    {"MSG_StoreFailed", u"Die Netmail kann nicht in NETMAIL gespeichert werden; nichts bestellt"},
    {"MSG_Queued", u"AreaFix-Netmail an %s bei %s (%s) gespeichert:"},
    {"MSG_AreaCreated", u"Area %s angelegt"},
    {"MSG_ListsNotStored", u"Die Arealisten können nicht gespeichert werden: %s"},
};
const TsmlMsgLangRes Messages("TAreafixCommand", Texts);

// Commands the robots commonly take besides "+", "-" and "%LIST"; they go to
// the robot as the user wrote them.
constexpr std::string_view RobotCommands[] = {"%QUERY", "%UNLINKED", "%HELP", "%RESCAN", "%PAUSE", "%RESUME"};

// Whether `tag`, all of it, is an area name a robot can take.
bool IsAreaTag(const std::string& tag) {
  const std::optional<std::string> parsed = ParseAreaName(AreaNameText(tag), 1);
  return parsed && *parsed == UpperAreaName(tag) && UsableAreaName(*parsed);
}

// The request the words ask for; false on a word that is none of the commands.
bool ParseRequest(const std::vector<std::string>& words, TRobotRequest& request, std::ostream& err) {
  for (const std::string& word : words) {
    const std::string upper = UpperAreaName(word);
    if (upper == "%LIST") {
      request.List = true;
    } else if (std::ranges::find(RobotCommands, upper) != std::end(RobotCommands)) {
      request.Commands.push_back(word);
    } else if (word.size() > 1 && (word[0] == '+' || word[0] == '-')) {
      const std::string tag = UpperAreaName(word.substr(1));
      if (!IsAreaTag(tag)) {
        ErrorLine(err, ConsoleText(Messages, "MSG_BadTag", {tag}));
        return false;
      }
      request.Orders.push_back({tag, word[0] == '+'});
    } else {
      ErrorLine(err, ConsoleText(Messages, "MSG_UnknownWord", {word}));
      return false;
    }
  }
  return true;
}

// The words after the optional "--uplink ADDRESS"; none when nothing follows.
std::optional<std::vector<std::string>> CommandWords(const std::vector<std::string>& args) {
  const size_t first = !args.empty() && args[0] == "--uplink" ? 2 : 0;
  if (args.size() <= first) return std::nullopt;
  return std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(first), args.end());
}
}  // namespace

std::optional<int> AreafixUsageError(const std::vector<std::string>& args, std::ostream& err) {
  const std::optional<std::vector<std::string>> words = CommandWords(args);
  if (!words) {
    ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
    return ExitUsage;
  }
  TRobotRequest request;
  return ParseRequest(*words, request, err) ? std::nullopt : std::optional<int>(ExitUsage);
}

int RunAreafixCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                      std::ostream& err) {
  if (const std::optional<int> usage = AreafixUsageError(args, err)) return *usage;
  const bool named = args[0] == "--uplink";
  const std::string address = named ? args[1] : std::string();
  TRobotRequest request;
  ParseRequest(*CommandWords(args), request, err);

  TLinkList& links = model.Uplinks();
  const TNetLink* link = nullptr;
  if (named) {
    TFidoAddr uplink;
    if (StrToAddr(address, uplink)) link = links.FindByUplinkAddress(uplink, false);
    if (link == nullptr) {
      ErrorLine(err, ConsoleText(Messages, "MSG_NoSuchUplink", {address}));
      return ExitFailed;
    }
  } else if ((link = links.FirstActive()) == nullptr) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NoActiveUplink"));
    return ExitFailed;
  }
  if (link->AreaFix.empty()) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NoAreafixPassword", {AddrToStr(link->UplinkAddress)}));
    return ExitFailed;
  }
  request.Uplink = links.IndexOfObject(link);

  const TRequestResult result = QueueRequests(model.EchoAreas(), links, model.Areas(), {request});
  switch (result.Status) {
    case TRequestStatus::NoNetmail: ErrorLine(err, ConsoleText(Messages, "MSG_NoNetmail")); return ExitFailed;
    case TRequestStatus::NetmailInUse: ErrorLine(err, ConsoleText(Messages, "MSG_NetmailInUse")); return ExitFailed;
    case TRequestStatus::StoreFailed: ErrorLine(err, ConsoleText(Messages, "MSG_StoreFailed")); return ExitFailed;
    default: break;
  }
  out << ConsoleText(Messages, "MSG_Queued",
                     {Utf16ToUtf8(link->AFReceiver), AddrToStr(link->UplinkAddress), Utf16ToUtf8(link->Name)})
      << "\n";
  for (const std::u16string& line : RequestLines(request)) out << "  " << Utf16ToUtf8(line) << "\n";
  for (const std::string& area : result.CreatedAreas) out << ConsoleText(Messages, "MSG_AreaCreated", {area}) << "\n";
  if (!result.ListsNotStored.empty()) {
    ErrorLine(err, ConsoleText(Messages, "MSG_ListsNotStored", {result.ListsNotStored}));
    return ExitFailed;
  }
  return ExitDone;
}

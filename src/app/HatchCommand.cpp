#include "app/HatchCommand.h"

#include <exception>
#include <ostream>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/SettingsModel.h"
#include "areamgr/LinkList.h"
#include "areamgr/NetLink.h"
#include "tosser/Hatch.h"
#include "outbound/Outbound.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Usage", u"Aufruf: harbinet hatch --area AREA [--desc TEXT] [--replaces NAME] [--magic NAME] "
                  u"[--uplink ADRESSE] [--kill] DATEI"},
    {"MSG_NoDescription", u"Keine Beschreibung"},
    {"MSG_NoSuchUplink", u"Es gibt keinen Uplink mit der Adresse %s"},
    {"MSG_NoActiveUplink", u"Es gibt keinen aktiven Uplink"},
    {"MSG_HatchFailed", u"%s wurde nicht gehatcht: %s"},
    {"MSG_Hatched", u"%s geht mit %s an %s"},
};
const TsmlMsgLangRes Messages("THatchCommand", Texts);

struct THatchArgs {
  THatchRequest Request;
  std::string Uplink;
};

std::optional<THatchArgs> ParseArgs(const std::vector<std::string>& args) {
  THatchArgs parsed;
  bool hasArea = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--kill") {
      parsed.Request.KillSource = true;
      continue;
    }
    const bool option = word == "--area" || word == "--desc" || word == "--replaces" || word == "--magic" ||
                        word == "--uplink";
    if (option && i + 1 == args.size()) return std::nullopt;
    if (word == "--area") hasArea = true, parsed.Request.Area = args[++i];
    else if (word == "--desc") parsed.Request.Description.push_back(Utf8ToUtf16(args[++i]));
    else if (word == "--replaces") parsed.Request.Replaces = args[++i];
    else if (word == "--magic") parsed.Request.Magic = args[++i];
    else if (word == "--uplink") parsed.Uplink = args[++i];
    else if (word.starts_with("--") || !parsed.Request.File.empty()) return std::nullopt;
    else parsed.Request.File = word;
  }
  if (!hasArea || parsed.Request.File.empty()) return std::nullopt;
  return parsed;
}
}  // namespace

std::optional<int> HatchUsageError(const std::vector<std::string>& args, std::ostream& err) {
  if (ParseArgs(args)) return std::nullopt;
  ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
  return ExitUsage;
}

int RunHatchCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                    std::ostream& err) {
  std::optional<THatchArgs> parsed = ParseArgs(args);
  if (!parsed) return *HatchUsageError(args, err);
  THatchRequest& request = parsed->Request;
  if (request.Description.empty()) request.Description.push_back(Messages.Msg("MSG_NoDescription"));

  TLinkList& links = model.Uplinks();
  const TNetLink* link = nullptr;
  TFidoAddr address;
  if (!parsed->Uplink.empty()) {
    if (StrToAddr(parsed->Uplink, address)) link = links.FindByUplinkAddress(address, false);
    if (link == nullptr) {
      ErrorLine(err, ConsoleText(Messages, "MSG_NoSuchUplink", {parsed->Uplink}));
      return ExitFailed;
    }
  } else if ((link = links.FirstActive()) == nullptr) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NoActiveUplink"));
    return ExitFailed;
  }
  const TSettings& settings = model.Settings();
  TOutbound outbound(settings.Outbound, static_cast<uint16_t>(settings.Zone));
  try {
    const std::filesystem::path tic =
        Hatch(outbound, {link->UplinkAddress, link->SysopAddress, link->FileScan}, request);
    out << ConsoleText(Messages, "MSG_Hatched", {request.File.string(), tic.string(), AddrToStr(link->UplinkAddress)})
        << "\n";
    return ExitDone;
  } catch (const std::exception& e) {
    ErrorLine(err, ConsoleText(Messages, "MSG_HatchFailed", {request.File.string(), e.what()}));
    return ExitFailed;
  }
}

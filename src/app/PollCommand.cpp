#include "app/PollCommand.h"

#include <ostream>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/SessionConsole.h"
#include "app/SettingsModel.h"
#include "core/TextHelpers.h"
#include "mailwork/PollTargets.h"
#include "outbound/Outbound.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Usage", u"Aufruf: harbinet poll [ADRESSE]"},
    {"MSG_NotAnAddress", u"%s ist keine FidoNet-Adresse"},
    {"MSG_NoMailbox", u"Es ist keine Mailbox eingerichtet"},
    {"MSG_UnknownAddr", u"%s ist weder eine Mailbox noch in der Nodeliste"},
    {"MSG_MailStays", u"die Sitzung mit %s endete, aber %s Dateien für %s warten noch im Outbound"},
    {"MSG_NoHost", u"Der Uplink %s hat keinen Host; tragen Sie ihn mit harbinet setup oder unter Optionen > "
                   u"Mailboxen ein"},
};
const TsmlMsgLangRes Messages("TPollCommand", Texts);

// What is missing to reach `address` (none: the first active uplink): an
// uplink without a mailbox lacks its host; anything else is unknown.
std::string MissingText(TSettingsModel& model, const std::optional<TFidoAddr>& address, const std::string& named) {
  const TNetLink* link = address ? model.Uplinks().FindByUplinkAddress(*address, false) : model.Uplinks().FirstActive();
  if (link) return ConsoleText(Messages, "MSG_NoHost", {AddrToStr(link->UplinkAddress)});
  return ConsoleText(Messages, address ? "MSG_UnknownAddr" : "MSG_NoMailbox", {named});
}
}  // namespace

std::optional<int> PollUsageError(const std::vector<std::string>& args, std::ostream& err) {
  TFidoAddr address;
  if (args.size() > 1) {
    ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
    return ExitUsage;
  }
  if (args.size() == 1 && !StrToAddr(args[0], address)) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NotAnAddress", {args[0]}));
    return ExitUsage;
  }
  return std::nullopt;
}

int RunPollCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                   std::ostream& err) {
  if (const std::optional<int> usage = PollUsageError(args, err)) return *usage;
  std::optional<TFidoAddr> address;
  if (!args.empty()) StrToAddr(args[0], address.emplace());
  const std::optional<TPollTarget> target = ChoosePollTarget(model.Mailboxes(), model.Settings().HBLists, address);
  if (!target) {
    ErrorLine(err, MissingText(model, address, args.empty() ? std::string() : args[0]));
    return ExitFailed;
  }
  if (!PollInConsole(model, *target, out, err)) return ExitFailed;
  // A poll that left the mail for the called system where it was did not
  // do its job, however the session ended.
  const TSettings& settings = model.Settings();
  TOutbound outbound(settings.Outbound, static_cast<uint16_t>(settings.Zone));
  const size_t waiting = outbound.SendList({target->Address}).size();
  if (waiting == 0) return ExitDone;
  const std::string who = target->SystemName + " (" + AddrToStr(target->Address) + ")";
  ErrorLine(err, ConsoleText(Messages, "MSG_MailStays", {who, std::to_string(waiting), AddrToStr(target->Address)}));
  return ExitFailed;
}

#include "app/SetupCommand.h"

#include <algorithm>
#include <map>
#include <ostream>

#include "app/ConfigSummary.h"
#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/PlaceholderUplink.h"
#include "app/PointIdentity.h"
#include "app/SettingsModel.h"
#include "areamgr/EntryChecks.h"
#include "msgbase/model/MessageLines.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Usage",
     u"Aufruf: harbinet setup --address ADRESSE --name NAME --uplink ADRESSE --host HOST[:PORT] "
     u"[--protocol binkp|emsi|telnet] [--network NAME] [--system NAME] [--origin TEXT] [--password-file DATEI] "
     u"[--plain-password] [--from-binkd DATEI] [--from-crashmail DATEI]"},
    {"MSG_BadAddress", u"%s: \"%s\" ist keine vollständige Adresse (Zone:Netz/Node[.Point])"},
    {"MSG_BadHost", u"--host: \"%s\" ist kein Host (Name oder IP, dahinter wahlweise :Port von 1 bis 65535)"},
    {"MSG_BadProtocol", u"--protocol: \"%s\" ist keines von binkp, emsi, telnet"},
    {"MSG_PlainPassword", u"Warnung: das Session-Passwort geht im Klartext an einen Uplink, der kein CRAM-MD5 "
                          u"anbietet; wer unter seinem Host antwortet (ein falscher DNS-Eintrag, eine falsche Route "
                          u"genügt), erhält es und kann als dieser Point pollen"},
    {"MSG_NoSessionPassword", u"Warnung: kein Session-Passwort für den Uplink %s; jeder, der sich als er ausgibt, "
                              u"kann Mail von diesem Point abholen und ihm Mail unterschieben; geben Sie es mit "
                              u"--password-file oder auf der Standardeingabe an"},
    {"MSG_CannotReadPasswords", u"Die Passwortdatei %s kann nicht gelesen werden; nichts wurde eingerichtet"},
};
const TsmlMsgLangRes Messages("TSetupCommand", Texts);

const std::map<std::string, TIpProtocol> Protocols = {
    {"binkp", TIpProtocol::BinkP}, {"emsi", TIpProtocol::Ifcico}, {"telnet", TIpProtocol::Telnet}};

bool ReadAddress(const std::string& option, const std::string& text, TFidoAddr& address, std::ostream& err) {
  const TAddressCheck check = CheckAddressEntry(text);
  if (check.Result != TAddressEntry::Valid) {
    ErrorLine(err, ConsoleText(Messages, "MSG_BadAddress", {option, text}));
    return false;
  }
  address = check.Address;
  return true;
}

// The mailbox of `uplink`: the first one with its address, else a new one.
int MailboxFor(TMBList& boxes, const TFidoAddr& uplink) {
  for (int i = 0; i < boxes.Count(); ++i)
    if (boxes.Item(i)->Address.SameAs(uplink)) return i;
  auto box = std::make_unique<TMailBox>();
  box->Name = Utf8ToUtf16(AddrToStr(uplink));
  box->Sysop = u"Sysop";
  box->Address.SetAddress(uplink);
  return boxes.AddMailBox(std::move(box));
}
}  // namespace

std::optional<TSetupRequest> ParseSetupCommand(const std::vector<std::string>& args, std::ostream& err) {
  std::map<std::string, std::string> options;
  static const char* const Known[] = {"--address", "--name",   "--uplink", "--host",         "--protocol",
                                      "--network", "--system", "--origin", "--password-file",
                                      "--from-binkd", "--from-crashmail"};
  bool plainPassword = false;
  for (size_t i = 0; i < args.size();) {
    if (args[i] == "--plain-password" && !plainPassword) {
      plainPassword = true;
      ++i;
      continue;
    }
    if (std::ranges::find(Known, args[i]) == std::end(Known) || i + 1 >= args.size() || options.contains(args[i])) {
      ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
      return std::nullopt;
    }
    options[args[i]] = args[i + 1];
    i += 2;
  }
  std::optional<TForeignSetup> foreign;
  if (options.contains("--from-binkd") || options.contains("--from-crashmail")) {
    foreign = ReadForeignSetup(options["--from-binkd"], options["--from-crashmail"], err);
    if (!foreign) return std::nullopt;
    FillSetupOptions(*foreign, options);
  }
  for (const char* required : {"--address", "--name", "--uplink", "--host"}) {
    if (!options.contains(required) || TrimBlanks(options[required]).empty()) {
      ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
      return std::nullopt;
    }
  }
  TSetupRequest request;
  if (!ReadAddress("--address", options["--address"], request.Own, err) ||
      !ReadAddress("--uplink", options["--uplink"], request.Uplink, err))
    return std::nullopt;
  const THostCheck host = CheckHostEntry(options["--host"]);
  if (host.Result != THostEntry::Valid) {
    ErrorLine(err, ConsoleText(Messages, "MSG_BadHost", {options["--host"]}));
    return std::nullopt;
  }
  request.Host = host.Host;
  request.Port = host.Port;
  if (options.contains("--protocol")) {
    auto protocol = Protocols.find(AsciiLower(options["--protocol"]));
    if (protocol == Protocols.end()) {
      ErrorLine(err, ConsoleText(Messages, "MSG_BadProtocol", {options["--protocol"]}));
      return std::nullopt;
    }
    request.Protocol = protocol->second;
  }
  request.Name = std::string(TrimBlanks(options["--name"]));
  if (options.contains("--network")) request.Network = options["--network"];
  if (options.contains("--system")) request.System = options["--system"];
  if (options.contains("--origin")) request.Origin = options["--origin"];
  if (options.contains("--password-file")) request.PasswordFile = options["--password-file"];
  request.PlainPassword = plainPassword;
  request.Foreign = std::move(foreign);
  return request;
}

int RunSetupCommand(TSetupRequest request, TSettingsModel& model, std::istream& in, std::ostream& out,
                    std::ostream& err) {
  if (request.Foreign) {
    request.Passwords = request.Foreign->Passwords;
  } else if (!ReadSetupPasswords(request.PasswordFile, in, err, request.Passwords)) {
    ErrorLine(err, ConsoleText(Messages, "MSG_CannotReadPasswords", {*request.PasswordFile}));
    return ExitFailed;
  }
  TSettings& settings = model.Settings();
  if (settings.Names.empty())
    settings.Names.push_back(request.Name);
  else
    settings.Names.front() = request.Name;
  SetPointIdentity(model, request.Name, request.System.value_or(""), Utf8ToUtf16(request.Origin.value_or("")));
  model.Mailer().Sysop = request.Name;

  TMBList& boxes = model.Mailboxes();
  const int boxIndex = MailboxFor(boxes, request.Uplink);
  TMailBox& box = *boxes.Item(boxIndex);
  TMailBoxConnection connection = ParseConnectionFlags(box.Flags);
  connection.Host = request.Host;
  connection.Protocol = request.Protocol;
  connection.Port = request.Port;
  box.Flags = BuildConnectionFlags(connection, box.Flags);
  // CRAM-MD5 is required unless asked otherwise, with a warning.
  if (request.PlainPassword) {
    box.Cram = TMailBox::TCram::Allowed;
    ErrorLine(err, ConsoleText(Messages, "MSG_PlainPassword"));
  } else if (box.Cram == TMailBox::TCram::Allowed) {
    box.Cram = TMailBox::TCram::Required;
  }

  TLinkList& links = model.Uplinks();
  TNetLink* link = links.FindByUplinkAddress(request.Uplink, false);
  const bool added = link == nullptr;
  if (added) {
    auto created = std::make_unique<TNetLink>();
    link = created.get();
    links.AddLink(std::move(created));
  }
  link->Name = Utf8ToUtf16(request.Network);
  link->UplinkAddress = request.Uplink;
  link->Sysop = Utf8ToUtf16(request.Name);
  link->SysopAddress = request.Own;
  link->Session = request.Passwords.Session;
  link->Password = request.Passwords.Packet;
  link->AreaFix = request.Passwords.AreaFix;
  link->Mailbox = boxIndex;
  link->Active = true;
  if (added) ReplacePlaceholderUplink(links, model.Areas(), *link);
  if (request.Foreign) ApplyForeignSetup(*request.Foreign, model, links.IndexOfObject(link), out, err);

  model.SaveConfiguration();
  if (request.Passwords.Session.empty())
    ErrorLine(err, ConsoleText(Messages, "MSG_NoSessionPassword", {AddrToStr(request.Uplink)}));
  PrintConfigSummary(model, out);
  return ExitDone;
}

#include "app/ConfigSummary.h"

#include <ostream>
#include <string_view>
#include <vector>

#include "app/ConsoleText.h"
#include "app/SettingsModel.h"
#include "mailer/MailBoxFlags.h"
#include "msgbase/storage/AreaList.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Identity", u"Identität"},
    {"MSG_Name", u"Name:             %s"},
    {"MSG_System", u"System:           %s"},
    {"MSG_Origin", u"Origin:           %s"},
    {"MSG_Uplinks", u"Uplinks"},
    {"MSG_Uplink", u"%s (%s): eigene Adresse %s, %s"},
    {"MSG_Active", u"aktiv"},
    {"MSG_Inactive", u"inaktiv"},
    {"MSG_Passwords", u"Passwörter:     Session %s, Pakete %s, AreaFix %s"},
    {"MSG_Set", u"gesetzt"},
    {"MSG_NotSet", u"keines"},
    {"MSG_Mailbox", u"Mailbox:        %s, Host %s, Port %s, %s"},
    {"MSG_MailboxNoHost", u"Mailbox:        %s, ohne Host"},
    {"MSG_NoMailbox", u"Mailbox:        keine"},
    {"MSG_TlsOff", u"TLS:            aus"},
    {"MSG_TlsPinned", u"TLS:            Port %s, Zertifikat %s"},
    {"MSG_TlsUnpinned", u"TLS:            Port %s, Zertifikat noch nicht festgehalten"},
    {"MSG_Areas", u"Areas (automatisches Aufräumen)"},
    {"MSG_AreaLimits", u"%s: Höchstalter %s, Höchstzahl %s"},
    {"MSG_AreaNotMaintained", u"%s: wird nicht aufgeräumt"},
    {"MSG_Days", u"%s Tage"},
    {"MSG_Messages", u"%s Nachrichten"},
    {"MSG_NoLimit", u"keins"},
    {"MSG_Directories", u"Verzeichnisse"},
    {"MSG_Messagebase", u"Nachrichtenbasis: %s"},
    {"MSG_Inbound", u"Inbound:          %s"},
    {"MSG_Outbound", u"Outbound:         %s"},
    {"MSG_Nodelists", u"Nodelisten:       %s"},
};
const TsmlMsgLangRes Messages("TConfigSummary", Texts);

// A line of the summary: `indent` blanks, then the text (language files
// cannot hold leading blanks).
void Line(std::ostream& out, int indent, std::string_view key, const std::vector<std::string>& args = {}) {
  out << std::string(static_cast<size_t>(indent), ' ') << ConsoleText(Messages, key, args) << "\n";
}

std::string SetText(const std::string& password) {
  return ConsoleText(Messages, password.empty() ? "MSG_NotSet" : "MSG_Set");
}

std::string ProtocolText(TIpProtocol protocol) {
  switch (protocol) {
    case TIpProtocol::BinkP: return "BinkP";
    case TIpProtocol::Ifcico: return "EMSI (TCP)";
    case TIpProtocol::Telnet: return "EMSI (telnet)";
    default: return "-";
  }
}

void PrintMailbox(const TMBList& boxes, const TNetLink& link, std::ostream& out) {
  if (link.Mailbox < 0 || link.Mailbox >= boxes.Count()) {
    Line(out, 4, "MSG_NoMailbox");
    return;
  }
  const TMailBox& box = *boxes.Item(link.Mailbox);
  const TMailBoxConnection connection = ParseConnectionFlags(box.Flags);
  if (connection.Host.empty()) {
    Line(out, 4, "MSG_MailboxNoHost", {Utf16ToUtf8(box.Name)});
    return;
  }
  const std::string port = connection.Port.empty() ? DefaultPort(connection.Protocol) : connection.Port;
  Line(out, 4, "MSG_Mailbox", {Utf16ToUtf8(box.Name), connection.Host, port, ProtocolText(connection.Protocol)});
  if (!box.Tls)
    Line(out, 4, "MSG_TlsOff");
  else if (box.TlsPinned.empty())
    Line(out, 4, "MSG_TlsUnpinned", {std::to_string(box.TlsPort)});
  else
    Line(out, 4, "MSG_TlsPinned", {std::to_string(box.TlsPort), box.TlsPinned});
}

// What automatic maintenance ("harbinet maintain") keeps of each area.
void PrintAreaLimits(TAreaList& areas, std::ostream& out) {
  Line(out, 0, "MSG_Areas");
  for (int i = 0; i < areas.Count(); ++i) {
    const TArea& area = *areas.Item(i);
    if (area.Type() == AreaType::Separator) continue;
    const std::string name = Utf16ToUtf8(TAreaList::ListName(area.Name()));
    const TAreaSettings settings = area.Settings();
    if (!settings.Maintain) {
      Line(out, 2, "MSG_AreaNotMaintained", {name});
      continue;
    }
    const auto limit = [](bool applies, int32_t value, const char* unit) {
      return applies ? ConsoleText(Messages, unit, {std::to_string(value)}) : ConsoleText(Messages, "MSG_NoLimit");
    };
    Line(out, 2, "MSG_AreaLimits",
         {name, limit(settings.ApplyAge, settings.MaxAge, "MSG_Days"),
          limit(settings.ApplyNumber, settings.MaxNumber, "MSG_Messages")});
  }
}
}  // namespace

void PrintConfigSummary(TSettingsModel& model, std::ostream& out) {
  const TSettings& settings = model.Settings();
  Line(out, 0, "MSG_Identity");
  for (const std::string& name : settings.Names) Line(out, 2, "MSG_Name", {name});
  Line(out, 2, "MSG_System", {model.Mailer().Name});
  if (const TTextGroup* group = model.TextGroups().GroupAt(0); group && !group->Origins.empty())
    Line(out, 2, "MSG_Origin", {Utf16ToUtf8(group->Origins.front())});

  Line(out, 0, "MSG_Uplinks");
  TLinkList& links = model.Uplinks();
  for (int i = 0; i < links.Count(); ++i) {
    const TNetLink& link = *links.Item(i);
    Line(out, 2, "MSG_Uplink",
         {AddrToStr(link.UplinkAddress), Utf16ToUtf8(link.Name), AddrToStr(link.SysopAddress),
          ConsoleText(Messages, link.Active ? "MSG_Active" : "MSG_Inactive")});
    Line(out, 4, "MSG_Passwords", {SetText(link.Session), SetText(link.Password), SetText(link.AreaFix)});
    PrintMailbox(model.Mailboxes(), link, out);
  }

  Line(out, 0, "MSG_Directories");
  Line(out, 2, "MSG_Messagebase", {settings.Messagebase});
  Line(out, 2, "MSG_Inbound", {settings.Inbound});
  Line(out, 2, "MSG_Outbound", {settings.Outbound});
  Line(out, 2, "MSG_Nodelists", {settings.FTSLists});

  PrintAreaLimits(model.Areas(), out);
}

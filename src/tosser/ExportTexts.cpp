#include "tosser/ExportTexts.h"

#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_NONE", u"Keine"},
    {"MSG_FormCaption", u"Export - %s"},
    {"MSG_Begin", u"Beginne Export"},
    {"MSG_Locking", u"Erwarte Zugriff auf %s ..."},
    {"MSG_TossingEchomail", u"Exportiere Echomail aus %s ..."},
    {"MSG_TossedEchomail", u"%s aus der Area %s exportiert"},
    {"MSG_TotalTossedEchomail", u"Insgesamt exportiert: %s"},
    {"MSG_TossingNetmail", u"Exportiere Netmail aus %s für %s ..."},
    {"MSG_TossedNetmail", u"%s aus der Area %s mit der Verbindung %s exportiert."},
    {"MSG_TotalTossedNetmail", u"Insgesamt exportiert: %s"},
    {"MSG_TossingCrashmail", u"Exportiere Crashmail aus %s ..."},
    {"MSG_TossedCrashmail", u"%s aus der Area %s exportiert."},
    {"MSG_TotalTossedCrashmail", u"Insgesamt exportiert: %s"},
    {"MSG_TotalTossed", u"Insgesamt exportiert: %s"},
    {"MSG_CountEchomail", u"%d Echomails"},
    {"MSG_CountEchomail_One", u"1 Echomail"},
    {"MSG_CountNetmail", u"%d Netmails"},
    {"MSG_CountNetmail_One", u"1 Netmail"},
    {"MSG_CountCrashmail", u"%d Crashmails"},
    {"MSG_CountCrashmail_One", u"1 Crashmail"},
    {"MSG_CountMessages", u"%d Nachrichten"},
    {"MSG_CountMessages_One", u"1 Nachricht"},
    {"MSG_Done", u"Fertig"},
    {"MSG_End", u"Export beendet"},
    {"MSG_REPORTFROM", u"Integrierter Tosser"},
    {"MSG_REPORTTO", u"Sysop"},
    {"MSG_REPORTSUBJECT", u"Nachrichtenexport"},
    {"MSG_REPORTORIGIN", u"Harbinets Integrierter Tosser"},
    {"MSG_AreaLocked", u"Die Area %s war nicht zugänglich; ihre Mail bleibt ungesendet."},
    {"MSG_AreaUnreadable", u"Die Area %s konnte nicht geöffnet werden; ihre Mail bleibt ungesendet."},
    {"MSG_MessageUnreadable", u"Nachricht %d in %s konnte nicht gelesen werden und bleibt ungesendet."},
    {"MSG_PacketFailed", u"Paket für %s konnte nicht geschrieben werden (%s); die Mail bleibt ungesendet."},
    {"MSG_FlowFailed", u"Paket für %s konnte nicht in die Sendeliste eingetragen werden (%s); die Mail bleibt "
                       "ungesendet."},
    {"MSG_NodeBusy", u"%s wird gerade von einem anderen Programm bearbeitet (%s); die Mail bleibt bis zum nächsten "
                     "Export liegen."},
    {"MSG_MarkFailed", u"Die Area %s konnte nach dem Export nicht gespeichert werden (%s); ihre Mail ist gepackt und "
                       "wird beim nächsten Export als gesendet markiert. Der Export wurde angehalten."},
    {"MSG_MarkedAfterStop", u"%d Nachrichten in %s als gesendet markiert: Der letzte Export hatte sie in das Paket %s "
                            "gepackt und wurde davor angehalten."},
    {"MSG_NoRoute", u"Keine aktive Verbindung für die Mail in %s an %s (%s), Betreff \"%s\"; sie bleibt ungesendet."},
    {"MSG_ExportError", u"Fehler beim Export aus %s: %s"},
    {"MSG_Aborted", u"Export wurde abgebrochen; die übrige Mail bleibt ungesendet."},
    {"MSG_NewArea", u"Neue Area %s angelegt"},
    {"MSG_Filtered", u"Filter \"%s\": %d Treffer"},
    {"MSG_CopyWaits", u"Die Area %s ist belegt; die Kopie der Mail von \"%s\" wird am Ende des Exports abgelegt."},
    {"MSG_ConfigSaveErr", u"Die Konfiguration mit den Areas der Filter konnte nicht gespeichert werden (%s)."},
    {"MSG_CopyNotStored", u"Die Kopie der Mail von \"%s\" (Betreff \"%s\") konnte nicht in %s abgelegt werden."},
};
const TsmlMsgLangRes Messages("TExportForm", Texts);
}  // namespace

std::u16string ExportCount(std::string_view key, long long count) { return Messages.Count(key, count); }

std::u16string ExportText(std::string_view key, const std::vector<std::u16string>& args) {
  std::u16string text = Messages.Msg(key);
  return FillPlaceholders(text.empty() ? Utf8ToUtf16(key) : text, args);
}

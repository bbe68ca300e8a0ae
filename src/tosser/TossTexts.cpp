#include "tosser/TossTexts.h"

#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_NONE", u"Keine"},
    {"MSG_CaptionPrefix", u"Import - %s"},
    {"MSG_Starting", u"Bearbeite neue Mail ..."},
    {"MSG_ProcessingTICs", u"Verarbeite .TIC - Dateien."},
    {"MSG_ProcessedTICs", u".TIC - Dateien verarbeitet."},
    {"MSG_BackupDirCreateErr", u"Konnte Backupverzeichnis nicht erzeugen!"},
    {"MSG_CapImportError", u"Abgebrochen wegen Fehler."},
    {"MSG_CleaningBackup", u"Lösche Sicherungskopien."},
    {"MSG_Begin", u"Beginne Import"},
    {"MSG_PacketLeft", u"Paket %s wurde im Inbound belassen."},
    {"MSG_PacketBackup", u"Paket %s wurde ins Backupverzeichnis verschoben."},
    {"MSG_ImportAborted", u"Import wurde vom Benutzer abgebrochen!"},
    {"MSG_Locking", u"Erwarte Zugriff auf %s ..."},
    {"MSG_Storing", u"Aktualisiere Mails in %s ..."},
    {"MSG_StoreErr", u"Fehler beim Schreiben in die Area %s!"},
    {"MSG_StoreStopped", u"Das Schreiben in die Area %s ist fehlgeschlagen (ist der Datenträger voll?): Der Import wurde "
                         u"angehalten, was nicht gespeichert wurde, bleibt im Inbound."},
    {"MSG_ConfigStopped", u"Der Import wurde angehalten, weil die Konfiguration mit den neuen Areas nicht gespeichert "
                          u"werden konnte; was nicht gespeichert wurde, bleibt im Inbound."},
    {"MSG_Stored", u"Schreiben in %s beendet."},
    {"MSG_AreaStats", u"Die Area %s hat %s empfangen"},
    {"MSG_TotalStats", u"%s aus %s einsortiert."},
    {"MSG_CountMessages", u"%d Nachrichten"},
    {"MSG_CountMessages_One", u"1 Nachricht"},
    {"MSG_CountPackets", u"%d Paketen"},
    {"MSG_CountPackets_One", u"1 Paket"},
    {"MSG_Filtered", u"Filter \"%s\": %d Treffer"},
    {"MSG_TotalFiltered", u"%d Mails wurden durch Filter dupliziert"},
    {"MSG_FilterMoved", u"%d Mails wurden durch Filter verschoben"},
    {"MSG_FilterDeleted", u"%d Mails wurden durch Filter gelöscht"},
    {"MSG_Complete", u"Import beendet"},
    {"MSG_Done", u"Fertig"},
    {"MSG_REPORTFROM", u"Integrierter Tosser"},
    {"MSG_REPORTTO", u"Sysop"},
    {"MSG_REPORTSUBJECT", u"Nachrichtenimport"},
    {"MSG_REPORTORIGIN", u"Harbinets Integrierter Tosser"},
    {"MSG_NoUnpacker", u"Kein Entpacker für Bundle %s!"},
    {"MSG_CopyErr", u"Bundle %s konnte nicht zum entpacken kopiert werden!"},
    {"MSG_UnpackBundle", u"Entpacke Bundle %s (%s) ..."},
    {"MSG_BundleUnpacked", u"Bundle %s entpackt"},
    {"MSG_UnpackErr", u"Bundle %s konnte nicht entpackt werden!"},
    {"MSG_ErrDelTemp", u"ACHTUNG: Temporäre Datei konnte nicht gelöscht werden!"},
    {"MSG_ErrTossingPacket", u"Fehler beim Einsortieren von %s: %s"},
    {"MSG_TossingPacket", u"Tosse Packet %s ..."},
    {"MSG_PacketTossed", u"%d Nachrichten aus %s"},
    {"MSG_BadPacketSize", u"WARNUNG! Paket %s hat eine unerwartete Größe und ist möglicherweise beschädigt!"},
    {"MSG_PacketDamaged", u"WARNUNG! Paket %s ist beschädigt: %s"},
    {"MSG_DamageSkipped", u"%s nicht lesbar an %s, die erste ab Byte %s"},
    {"MSG_CountBytes", u"%d Bytes"},
    {"MSG_CountBytes_One", u"1 Byte"},
    {"MSG_CountPlaces", u"%d Stellen"},
    {"MSG_CountPlaces_One", u"1 Stelle"},
    {"MSG_DamageCut", u"%s gekürzt gespeichert"},
    {"MSG_DamageNoEnd", u"das Paketende fehlt, dahinter kann Post verloren sein"},
    {"MSG_MessageCut", u"Nachricht %d aus %s war %s Bytes lang und wurde gekürzt gespeichert."},
    {"MSG_DamagedKept", u"Beschädigtes Paket %s liegt jetzt als %s im Inbound und wird nicht noch einmal einsortiert."},
    {"MSG_DamagedMoveErr", u"Beschädigtes Paket %s konnte nicht beiseitegelegt werden: %s"},
    {"MSG_MsgToSysop", u"Persönliche Mail in %s von %s: \"%s\""},
    {"MSG_FromUnprotected", u" (ohne Passwort)"},
    {"MSG_ReportArealistUsed", u"Mail von \"%s\" an \"%s\" mit dem Betreff \"%s\" als Arealiste für die Verbindung \"%s\" eingebunden, %d "
     "neue Areas"},
    {"MSG_ArealistUsed", u"Es wurde eine Mail von \"%s\" an \"%s\" mit dem Betreff \"%s\" als Arealiste  für die Verbindung \"%s\" "
     "eingebunden. Dabei wurden %d bisher unbekannte Areas eingebunden.'"},
    {"MSG_BundleBackup", u"Bundle %s wurde ins Backupverzeichnis verschoben."},
    {"MSG_BackupMoveErr", u"%s konnte nicht ins Backupverzeichnis verschoben werden: %s"},
    {"MSG_NameInTheWay", u"Im Inbound lag unter dem Namen des Verzeichnisses %s etwas anderes; es heißt jetzt %s."},
    {"MSG_RemovedAfterToss", u"%s wurde nach dem Einsortieren aus dem Inbound gelöscht."},
    {"MSG_KeptAfterToss", u"%s bleibt im Inbound, wird aber nicht noch einmal einsortiert: %s"},
    {"MSG_FilesKeptForRetry", u"Wegen des Schreibfehlers bleibt %s im Inbound und wird beim nächsten Import erneut "
                              "einsortiert."},
    {"MSG_Recovered", u"Unterbrochener Import: %d bereits gespeicherte Nachrichten werden nicht doppelt gespeichert."},
    {"MSG_NewArea", u"Neue Area %s angelegt"},
    {"MSG_AreasNotMade", u"%d neue Areas wurden nicht angelegt (höchstens %d je Import), ihre Nachrichten liegen in "
                         u"BAD: %s"},
    {"MSG_AreaMissing", u"Die Area \"%s\" ist nicht verfügbar"},
    {"MSG_BundleRefused", u"Bundle %s entpackt zu mehr als erlaubt und wird nicht noch einmal versucht; es liegt "
                          "jetzt als %s im Inbound."},
    {"MSG_JournalAreaRefused", u"Import-Journal: %s liegt nicht in der Nachrichtenbasis und wird nicht beachtet."},
    {"MSG_ConfigSaveErr", u"Die Konfiguration mit den neuen Areas konnte nicht gespeichert werden (%s); alle Dateien "
                          "bleiben im Inbound und werden beim nächsten Import erneut einsortiert."},
};
const TsmlMsgLangRes Messages("TImportWindow", Texts);
}  // namespace

std::u16string TossText(std::string_view key) {
  std::u16string text = Messages.Msg(key);
  return text.empty() ? Utf8ToUtf16(key) : text;
}

std::u16string TossCount(std::string_view key, long long count) { return Messages.Count(key, count); }

std::u16string TossText(std::string_view key, const std::vector<std::u16string>& args) {
  return FillPlaceholders(TossText(key), args);
}

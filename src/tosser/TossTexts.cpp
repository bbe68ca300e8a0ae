#include "tosser/TossTexts.h"

#include <utility>

#include "core/TextHelpers.h"

namespace {
const std::pair<std::string_view, std::string_view> Texts[] = {
    {"MSG_NONE", "Keine"},
    {"MSG_CaptionPrefix", "Import - %s"},
    {"MSG_Starting", "Bearbeite neue Mail ..."},
    {"MSG_ProcessingTICs", "Verarbeite .TIC - Dateien."},
    {"MSG_ProcessedTICs", ".TIC - Dateien verarbeitet."},
    {"MSG_BackupDirCreateErr", "Konnte Backupverzeichnis nicht erzeugen!"},
    {"MSG_CapImportError", "Abgebrochen wegen Fehler."},
    {"MSG_CleaningBackup", "Lösche Sicherungskopien."},
    {"MSG_Begin", "Beginne Import"},
    {"MSG_PacketLeft", "Paket %s wurde im Inbound belassen."},
    {"MSG_PacketBackup", "Paket %s wurde ins Backupverzeichnis verschoben."},
    {"MSG_ImportAborted", "Import wurde vom Benutzer abgebrochen!"},
    {"MSG_Locking", "Erwarte Zugriff auf %s ..."},
    {"MSG_Storing", "Aktualisiere Mails in %s ..."},
    {"MSG_StoreErr", "Fehler beim Schreiben in die Area %s!"},
    {"MSG_Stored", "Schreiben in %s beendet."},
    {"MSG_AreaStats", "Die Area %s hat %d Nachrichten empfangen"},
    {"MSG_TotalStats", "%d Mails aus %d Paketen einsortiert."},
    {"MSG_Filtered", "Filter \"%s\": %d Treffer"},
    {"MSG_TotalFiltered", "%d Mails wurden durch Filter dupliziert"},
    {"MSG_FilterMoved", "%d Mails wurden durch Filter verschoben"},
    {"MSG_FilterDeleted", "%d Mails wurden durch Filter gelöscht"},
    {"MSG_Complete", "Import beendet"},
    {"MSG_Done", "Fertig"},
    {"MSG_REPORTFROM", "Integrierter Tosser"},
    {"MSG_REPORTTO", "Sysop"},
    {"MSG_REPORTSUBJECT", "Nachrichtenimport"},
    {"MSG_REPORTORIGIN", "Harbinets Integrierter Tosser"},
    {"MSG_NoUnpacker", "Kein Entpacker für Bundle %s!"},
    {"MSG_CopyErr", "Bundle %s konnte nicht zum entpacken kopiert werden!"},
    {"MSG_UnpackBundle", "Entpacke Bundle %s (%s) ..."},
    {"MSG_BundleUnpacked", "Bundle %s entpackt"},
    {"MSG_UnpackErr", "Bundle %s konnte nicht entpackt werden!"},
    {"MSG_ErrDelTemp", "ACHTUNG: Temporäre Datei konnte nicht gelöscht werden!"},
    {"MSG_ErrTossingPacket", "Fehler beim Einsortieren von %s: %s"},
    {"MSG_TossingPacket", "Tosse Packet %s ..."},
    {"MSG_PacketTossed", "%d Nachrichten aus %s"},
    {"MSG_BadPacketSize", "WARNUNG! Paket %s hat eine unerwartete Größe und ist möglicherweise beschädigt!"},
    {"MSG_MsgToSysop", "Persönliche Mail in %s von %s: \"%s\""},
    {"MSG_ReportArealistUsed",
     "Mail von \"%s\" an \"%s\" mit dem Betreff \"%s\" als Arealiste für die Verbindung \"%s\" eingebunden, %d "
     "neue Areas"},
    {"MSG_ArealistUsed",
     "Es wurde eine Mail von \"%s\" an \"%s\" mit dem Betreff \"%s\" als Arealiste  für die Verbindung \"%s\" "
     "eingebunden. Dabei wurden %d bisher unbekannte Areas eingebunden.'"},
    {"MSG_BundleBackup", "Bundle %s wurde ins Backupverzeichnis verschoben."},
    {"MSG_BackupMoveErr", "%s konnte nicht ins Backupverzeichnis verschoben werden: %s"},
    {"MSG_RemovedAfterToss", "%s wurde nach dem Einsortieren aus dem Inbound gelöscht."},
    {"MSG_KeptAfterToss",
     "%s bleibt im Inbound, wird aber nicht noch einmal einsortiert: %s"},
    {"MSG_FilesKeptForRetry", "Wegen des Schreibfehlers bleibt %s im Inbound und wird beim nächsten Import erneut "
                              "einsortiert."},
    {"MSG_Recovered", "Unterbrochener Import: %d bereits gespeicherte Nachrichten werden nicht doppelt gespeichert."},
    {"MSG_NewArea", "Neue Area %s angelegt"},
    {"MSG_AreaMissing", "Die Area \"%s\" ist nicht verfügbar"},
    {"MSG_BundleRefused", "Bundle %s entpackt zu mehr als erlaubt und wird nicht noch einmal versucht; es liegt "
                          "jetzt als %s im Inbound."},
    {"MSG_JournalAreaRefused", "Import-Journal: %s liegt nicht in der Nachrichtenbasis und wird nicht beachtet."},
    {"MSG_ConfigSaveErr", "Die Konfiguration mit den neuen Areas konnte nicht gespeichert werden (%s); alle Dateien "
                          "bleiben im Inbound und werden beim nächsten Import erneut einsortiert."},
};
}  // namespace

std::u16string TossText(std::string_view key) {
  for (const auto& [k, text] : Texts)
    if (k == key) return Utf8ToUtf16(text);
  return Utf8ToUtf16(key);
}

std::u16string TossText(std::string_view key, const std::vector<std::u16string>& args) {
  std::u16string pattern = TossText(key);
  std::u16string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size() && (pattern[i + 1] == u's' || pattern[i + 1] == u'd')) {
      if (next < args.size()) out += args[next];
      ++next;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::u16string NumberText(long long n) { return Utf8ToUtf16(std::to_string(n)); }

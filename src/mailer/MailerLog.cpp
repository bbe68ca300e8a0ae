#include "mailer/MailerLog.h"

#include <cstdio>
#include <ctime>

#include "core/TextHelpers.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_DSYS", u"Verbinde mit %s (%s)"},
    {"MSG_IDEN", u"Benutze Identifikation für Verbindung %s"},
    {"MSG_PASS", u"Benutze Sessionpasswort"},
    {"MSG_NOPA", u"Kein Passwort definiert"},
    {"MSG_TBNK", u"Verwende BinkP Protokoll"},
    {"MSG_TIFC", u"Verwende ifcifo RAW Protokoll"},
    {"MSG_TTEL", u"Verwende Telnet Protokoll"},
    {"MSG_NoDev", u"Kein Gerät zugewiesen!"},
    {"MSG_NoTransport", u"Für %s ist nur TCP/IP möglich; es fehlt ein IBN-, IFC- oder ITN-Flag mit Host"},
    {"MSG_HOST", u"Verbinde mit Host %s ..."},
    {"MSG_Connected", u"Verbunden"},
    {"MSG_TlsFailed", u"TLS nicht möglich: %s"},
    {"MSG_TlsAnswered", u"Sitzung über %s"},
    {"MSG_TlsTrusted", u"%s; Zertifikat von einer vertrauenswürdigen Stelle für diesen Host unterschrieben"},
    {"MSG_TlsPinned", u"%s; Zertifikat %s wie gespeichert"},
    {"MSG_TlsFirstSeen", u"%s; erstes Zertifikat %s (%s) wird nach der Sitzung gespeichert"},
    {"MSG_TlsChanged", u"Das Zertifikat hat sich geändert: %s statt %s. Keine Sitzung; nehmen Sie das neue in den "
                       u"Eigenschaften der Mailbox an, wenn der Wechsel erwartet war"},
    {"MSG_Answered", u"Anruf von %s angenommen"},
    {"MSG_CallerGone", u"Der Anrufer hat aufgelegt, bevor die Sitzung begann"},
    {"MSG_PlainWithheld", u"Die Gegenstelle bietet kein CRAM-MD5 an; das Passwort wurde nicht im Klartext gesendet. "
                          u"Soll es trotzdem so gehen, erlauben Sie das Klartext-Passwort in den Eigenschaften der "
                          u"Mailbox oder mit harbinet setup --plain-password"},
    {"MSG_EMSISend", u"Sende Handshake"},
    {"MSG_EMSISent", u"Handshake gesendet"},
    {"MSG_EMSIRecv", u"Empfange Handshake"},
    {"MSG_EMSIReceived", u"Handshake empfangen"},
    {"MSG_EMSIRetry", u"Fordere Handshake noch einmal an"},
    {"MSG_EMSITooManyRetries", u"Zu viele Versuche für Handshake"},
    {"MSG_EMSIBADDAT", u"EMSI_DAT Größenangabe beschädigt"},
    {"MSG_EMSIECHO", u"EMSI_DAT ist ein Echo"},
    {"MSG_EMSIACKTimeout", u"Timeout für Handshakebestätigung"},
    {"MSG_NOEM", u"Gegenseite unterstützt kein EMSI"},
    {"MSG_EMSIHandshake", u"EMSI Handshake komplett"},
    {"MSG_EmsiErr", u"EMSI Fehler: %s"},
    {"MSG_RAKA0", u"%s - %d Bytes in %d Dateien zu verschicken"},
    {"MSG_RAKA0_One", u"%s - %d Bytes in %d Datei zu verschicken"},
    {"MSG_RAKA1", u"%s - Keine Mail fuer diese AKA"},
    {"MSG_RAKABusy", u"%s - Node ist belegt (%s); keine Mail fuer diese AKA"},
    {"MSG_RAKAPassword", u"%s - anderes Sessionpasswort; keine Mail fuer diese AKA"},
    {"MSG_WARNAKA", u"Warnung: Die AKA %s ist doppelt!"},
    {"MSG_RAKAUnknown", u"%s - kein Sessionpasswort eingerichtet; keine Mail fuer diese AKA"},
    {"MSG_TooManyAKAs", u"%d weitere AKAs werden nicht verwendet"},
    {"MSG_TextsCut", u"%d weitere Zeilen der Gegenseite nicht gezeigt"},
    {"MSG_Unprotected", u"Datei abgelehnt: die Sitzung ist nicht durch ein Passwort geschützt"},
    {"MSG_DELERR", u"Interner Fehler: Datei %s wurde nicht im Batch gefunden"},
    {"MSG_NOSD0", u"Es wird ein Dummypaket gesendet"},
    {"MSG_NOSD1", u"Keine Dateien zu senden"},
    {"MSG_NoDummy", u"Das Dummypaket konnte nicht geschrieben werden: %s"},
    {"MSG_ZMODEM", u"ZModem Sitzung"},
    {"MSG_ZEDZAP", u"ZedZap Sitzung"},
    {"MSG_HYDRA", u"Hydra Sitzung"},
    {"MSG_NoProtocol", u"Kein gemeinsames Protokoll"},
    {"MSG_BSTA", u"Batchanfang"},
    {"MSG_SEND", u"Datei %s wird gesendet (%d Bytes)"},
    {"MSG_SENT", u"Datei %s wurde gesendet"},
    {"MSG_SENTRate", u"Datei %s wurde gesendet, %d Bytes/s"},
    {"MSG_SRES", u"Datei %s wird ab Byte %d weiter gesendet"},
    {"MSG_KEEP", u"Datei %s wird behalten"},
    {"MSG_DELE", u"Datei %s wurde gelöscht"},
    {"MSG_TRUN", u"Truncated %s"},
    {"MSG_DoneFailed", u"Datei %s wurde gesendet, konnte aber im Outbound nicht erledigt werden"},
    {"MSG_RECV", u"Datei %s (%d Bytes) wird empfangen"},
    {"MSG_RECD", u"Datei %s wurde empfangen"},
    {"MSG_RECDRate", u"Datei %s wurde empfangen, %d Bytes/s"},
    {"MSG_RRES", u"Datei %s wird ab Byte %d weiter empfangen"},
    {"MSG_RSKP", u"Datei %s (%d Bytes) wird beim Empfang übersprungen"},
    {"MSG_SREF", u"Datei %s (%d Bytes) wurde von der Gegenseite abgelehnt"},
    {"MSG_OpenError", u"Konnte Datei %s nicht öffnen"},
    {"MSG_CreateError", u"Datei %s kann nicht angelegt werden"},
    {"MSG_WriteError", u"In Datei %s konnte nicht geschrieben werden - Medium voll ?"},
    {"MSG_RxTooBig", u"Datei %s ist größer als erlaubt; sie bleibt beim Absender"},
    {"MSG_RxNoSpace", u"Für Datei %s ist nicht genug Platz frei; sie bleibt beim Absender"},
    {"MSG_RxSessionFull", u"Datei %s überschreitet die Grenze der Sitzung; sie bleibt beim Absender"},
    {"MSG_RxTooManyFiles",
     u"Datei %s und alle weiteren überschreiten die Zahl der Dateien je Sitzung; sie bleiben beim Absender"},
    {"MSG_RxNoFinalName", u"Datei %s bekommt keinen Namen im Inbound; sie bleibt beim Absender"},
    {"MSG_ReadError", u"Datei %s konnte nicht gelesen werden - Medium beschädigt ?"},
    {"MSG_Resend", u"Sende noch einmal ab Position %d"},
    {"MSG_Repos", u"Neue Sendeposition: %d"},
    {"MSG_RABO", u"Protokollunterbrechung von Gegenseite"},
    {"MSG_LocalAbort", u"Protokoll abgebrochen"},
    {"MSG_RCAN", u"Protokollabbruch von Gegenseite"},
    {"MSG_PABT", u"Protokoll abgebrochen"},
    {"MSG_Timeout", u"Timeout"},
    {"MSG_DataCRCError", u"CRC Fehler an Position %d"},
    {"MSG_ControlCRCError", u"CRC Fehler in Kontrollinformationen"},
    {"MSG_TooManyErrors", u"Zu viele Fehler"},
    {"MSG_RemoteFSErr", u"Dateisystemfehler auf Gegenseite. Disk voll ?"},
    {"MSG_RDON", u"Empfangen komplett"},
    {"MSG_SDON", u"Senden komplett"},
    {"MSG_ENDS", u"Sitzung komplett"},
    {"MSG_HYDRNewBatch", u"Erwarte Batch"},
    {"MSG_SessionComplete", u"Sitzung komplett"},
    {"MSG_SESSBinkP", u"Sitzung etabliert, Gegenseite erklärt "},
    {"MSG_BinkPErr", u"BinkP Error: %s"},
    {"MSG_Disconnecting", u"Trenne Verbindung ..."},
    {"MSG_Disconnected", u"Verbindung getrennt"},
    {"MSG_ConnectTime", u"Verbindung dauerte %s"},
    {"MSG_ConnectFailed", u"Verbindung konnte nicht hergestellt werden"},
    {"MSG_NodeBusy", u"%s ist belegt (%s); es wird nicht gepollt"},
    {"MSG_UBRK", u"Benutzer fordert zum Auflegen auf"},
    {"MSG_SessionBroken", u"Sitzung abgebrochen: %s"},
    {"MSG_USRD", u"Wahlwiederholung abgebrochen"},
    {"MSG_Redial", u"Neuer Wahlversuch in %d Sekunden"},
    {"MSG_TooManyRedials", u"Wahlwiederholung abgelaufen!"},
    {"MSG_NoUplink", u"Keine aktive Verbindung (Uplink)!"},
    {"MSG_Report_SubjectSuccess", u"Connected to %s(%s) for %s"},
    {"MSG_Report_SubjectFailed", u"Failed to connect to %s(%s)"},
    {"MSG_Report_From", u"Integrierter Mailer"},
    {"MSG_Report_To", u"Sysop"},
    {"MSG_Report_Origin", u"Integrierter Mailer (%s)"},
    {"MSG_Omitted", u"%d weitere Zeilen nicht aufgenommen"},
    {"MSG_Canonical", u"Kanonische Nummer: %s"},
    {"MSG_NonCanonical", u"Nichtkanonische Nummer: %s"},
    {"MSG_Rate", u"Geschwindigkeit ist %d BPS"},
    {"MSG_BUSY", u"Besetzt"},
    {"MSG_NOAN", u"Keine Antwort"},
    {"MSG_NODV", u"Gerät momentan nicht verfügbar!"},
    {"MSG_IREM", u"Ungültige Adresse oder Telefonnummer"},
    {"MSG_HostNotFound", u"Host %s nicht gefunden"},
    {"MSG_ConnRefused", u"%s lehnt die Verbindung ab (kein Mailer an diesem Port?)"},
    {"MSG_ConnTimedOut", u"%s antwortet nicht (nach %s)"},
    {"MSG_Unreachable", u"%s ist nicht erreichbar"},
};
const TsmlMsgLangRes MessageList("TMailerSession", Texts);

constexpr int CodeWidth = 4;
}  // namespace

const TsmlMsgLangRes& TMailerLog::Messages() { return MessageList; }

std::u16string TMailerLog::Text(std::string_view key, const std::vector<std::u16string>& args) {
  return MessageList.Format(key, args);
}

void TMailerLog::Add(std::string_view code, std::string_view key, const std::vector<std::u16string>& args) {
  Keep(code, Text(key, args), false);
}

void TMailerLog::AddText(std::string_view code, const std::u16string& text) { Keep(code, text, true); }

void TMailerLog::Keep(std::string_view code, const std::u16string& text, bool remote) {
  std::string head = MailerLogTime(std::chrono::system_clock::now()) + " " + std::string(code);
  head.resize(head.size() + CodeWidth - std::min<size_t>(code.size(), CodeWidth), ' ');
  const std::u16string line = Utf8ToUtf16(head + " ") + EscapedText(text, MaxLineLength);
  bool shown = !remote;
  {
    std::lock_guard lock(mutex_);
    if (head_.size() < MaxHeadLines) {
      head_.push_back(line);
      shown = true;
    } else {
      tail_.push_back(line);
      if (tail_.size() > TailLines) {
        tail_.pop_front();
        ++omitted_;
      }
    }
  }
  if (view_ && shown) view_->LogLine(line);
}

std::vector<std::u16string> TMailerLog::Lines() const {
  std::lock_guard lock(mutex_);
  std::vector<std::u16string> lines = head_;
  if (omitted_ > 0) lines.push_back(Text("MSG_Omitted", {Utf8ToUtf16(std::to_string(omitted_))}));
  lines.insert(lines.end(), tail_.begin(), tail_.end());
  return lines;
}

void TMailerLog::Clear() {
  std::lock_guard lock(mutex_);
  head_.clear();
  tail_.clear();
  omitted_ = 0;
}

std::u16string EscapedText(std::u16string_view text, size_t limit) {
  static constexpr char16_t Hex[] = u"0123456789abcdef";
  std::u16string escaped;
  for (const char16_t c : text) {
    if (escaped.size() >= limit) return escaped + u"...";
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) escaped += {u'\\', u'x', Hex[c >> 4], Hex[c & 15]};
    else escaped += c;
  }
  return escaped;
}

std::string MailerLogTime(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string MailerDuration(std::chrono::seconds duration) {
  const long long s = duration.count();
  char text[48];
  if (s < 60) std::snprintf(text, sizeof text, "%lld s", s);
  else if (s < 3600) std::snprintf(text, sizeof text, "%lld:%02lld min", s / 60, s % 60);
  else std::snprintf(text, sizeof text, "%lld:%02lld:%02lld h", s / 3600, s / 60 % 60, s % 60);
  return text;
}

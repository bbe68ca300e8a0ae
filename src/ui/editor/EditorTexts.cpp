#include "ui/editor/EditorTexts.h"

#include "ui/common/MainTexts.h"

namespace {
const TMsgText Texts[] = {
    {"Msg_Encoding", u"Kodierung: %s (%s)"},
    {"Msg_EncodingOfArea", u"Einstellung der Area"},
    {"Msg_EncodingOfMessage", u"wie die Nachricht"},
    {"Msg_EncodingShown", u"wie angezeigt"},
    {"Msg_EncodingChosen", u"gewählt"},
    {"Msg_Row", u"Zeile: %d"},
    {"Msg_Col", u"Spalte: %d"},
    {"Msg_Copies", u"In %d Areas"},
    {"Msg_None", u"Keine"},
    {"Msg_Caption", u"Nachricht: %s"},
    {"Msg_NewMessage", u"Neue Nachricht"},
    {"Msg_ConfirmClose", u"Diese Mail ist noch nicht gespeichert. Als Entwurf speichern (ungesendet, der nächste "
                         u"Poll sendet sie), verwerfen oder weiterschreiben?"},
    {"Msg_SaveDraft", u"Entwurf &speichern"},
    {"Msg_StoredForPoll", u"Die Nachricht liegt ungesendet in %s; der nächste Poll sendet sie."},
    {"Msg_Discard", u"&Verwerfen"},
    {"Msg_Cancel", u"Abbrechen"},
    {"Msg_Saving", u"Speichere neue Mails ..."},
    {"Msg_MissingSubject", u"Bitte geben Sie einen Betreff für diese Mail an"},
    {"Msg_MissingReceiver", u"Bitte geben Sie einen Empfänger für diese Mail an"},
    {"Msg_MissingUplink", u"Bitte wählen Sie einen Uplink für diese Mail"},
    {"Msg_InvalidReceiverAddr", u"Ungültige Empfängeradresse."},
    {"Msg_NoMsgUplink", u"Kein passender Uplink für die neue Nachricht."},
    {"Msg_AreaDoesNotExist", u"Die Area \"%s\" existiert nicht."},
    {"Msg_CharsetCannotHold",
     u"Der Zeichensatz %s kann das Zeichen \"%s\" nicht darstellen. Soll die Nachricht als UTF-8 gespeichert werden?"},
    {"Msg_CharsetRefused", u"Der gewählte Zeichensatz kann das Zeichen \"%s\" nicht darstellen."},
    {"Msg_LockTimeout", u"Die Area %s ist von einem anderen Prozess gesperrt. Die Nachricht wurde nicht gespeichert."},
    {"Msg_AreaDamaged", u"Der Index der Area %s ist nicht lesbar. Die Nachricht wurde nicht gespeichert."},
    {"Msg_WriteFailed", u"Die Nachricht konnte nicht in die Area %s geschrieben werden. %s"},
    {"Msg_SavedAsNew",
     u"Die geänderte Nachricht wurde inzwischen verändert oder gelöscht. Ihre Fassung wurde als neue Nachricht "
     u"gespeichert."},
    {"Msg_CopyFailed", u"Die Kopie in die Area %s konnte nicht gespeichert werden."},
    {"Caption_InsertASCII", u"Textdatei (ASCII) einfügen"},
    {"Caption_InsertANSI", u"Textdatei (ANSI) einfügen"},
    {"Msg_TextFileFilter", u"Textdateien (*.txt *.doc *.lst *.1st *.rtf);;Alle Dateien (*)"},
    {"Msg_OpenError", u"Konnte Datei \"%s\" nicht öffnen!"},
    {"Msg_ReadError", u"Konnte Datei \"%s\" nicht lesen!"},
    {"Msg_NotText", u"Die Datei \"%s\" scheint keine Textdatei zu sein. Trotzdem einfügen?"},
    {"Msg_CopySkipped", u"Die Area %s existiert nicht oder hat keinen Uplink!"},
    {"Caption_Attach", u"Datei anhängen:"},
    {"Caption_UUEncode", u"Datei UUEncoden"},
    {"Msg_AllFilesFilter", u"Alle Dateien (*)"},
    {"Msg_AttachPathUnfit",
     u"Der Pfad \"%s\" passt nicht in den Betreff (höchstens %s Bytes, nur ASCII-Zeichen), die Datei würde nicht "
     u"gesendet. Bitte legen Sie die Datei in ein Verzeichnis mit kürzerem Pfad."},
    {"Msg_TooLongForUUEncode", u"UUEncodete Daten dürfen nicht länger als %s Bytes sein!"},
    {"Msg_TextTooLong", u"Die Datei \"%s\" ist größer als %s Bytes und wird nicht eingefügt."},
    {"Msg_SelReceiver", u"Empfänger auswählen"},
};
const TsmlMsgLangRes Messages("TMessageEditor", Texts);

QString Character(const TUnfitCharacter& unfit) { return QString::fromStdU16String(unfit.Character); }
}  // namespace

QString EditorText(const char* key, const QStringList& args) { return LangText(Messages, key, args); }

QString SaveReason(const TSaveResult& r) {
  const QString area = QString::fromStdString(r.Area);
  switch (r.Status) {
    case TSaveStatus::Saved: return {};
    case TSaveStatus::SavedAsNew: return EditorText("Msg_SavedAsNew");
    case TSaveStatus::MissingSubject: return EditorText("Msg_MissingSubject");
    case TSaveStatus::MissingReceiver: return EditorText("Msg_MissingReceiver");
    case TSaveStatus::NoUplink: return EditorText("Msg_MissingUplink");
    case TSaveStatus::BadAddress: return EditorText("Msg_InvalidReceiverAddr");
    case TSaveStatus::NoArea: return EditorText("Msg_AreaDoesNotExist", {area});
    case TSaveStatus::CharsetCannotHold:
      return EditorText("Msg_CharsetRefused", {r.Unfit ? Character(*r.Unfit) : QString()});
    case TSaveStatus::LockTimeout: return EditorText("Msg_LockTimeout", {area});
    case TSaveStatus::AreaDamaged: return EditorText("Msg_AreaDamaged", {area});
    case TSaveStatus::WriteFailed: return EditorText("Msg_WriteFailed", {area, QString::fromStdString(r.Detail)});
  }
  return {};
}

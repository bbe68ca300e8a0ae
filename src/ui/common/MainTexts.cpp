#include "ui/common/MainTexts.h"

namespace {
const TMsgText Texts[] = {
    {"Msg_Messages", u"Nachrichten"},
    {"Msg_ToSysop", u"an Sie"},
    {"Msg_Unread", u"ungelesen"},
    {"Msg_UnreadToSysop", u"ungelesen an Sie"},
    {"Msg_To", u"an"},
    {"Msg_Filtered", u", %d gefiltert, %d angezeigt"},
    {"MSG_Btn_Filtered", u"%d messages filtered"},
    {"MSG_Btn_Unfiltered", u"unfiltered"},
    {"MSG_SortedBy", u"sorted by %s"},
    {"MSG_CompactAddress", u"%s to %s"},
    {"Msg_CircularREPLY", u"Überkreuzende REPLYs!"},
    {"Msg_LockFailed",
     u"Auf die Area %s kann momentan nicht zugegriffen werden, da sie von einem anderen Prozess benutzt wird!"},
    {"Msg_OpenFailed",
     u"Auf die Area %s kann momentan nicht zugegriffen werden, da sie von einem anderen Prozess benutzt wird!"},
    {"Msg_ConfirmCatchupArea", u"Wollen Sie wirklich alle Nachrichten dieser Area als gelesen markieren?"},
    {"Msg_ConfirmCatchup", u"Wollen Sie wirklich alle Nachrichten der gewählten Areas als gelesen markieren?"},
    {"Msg_ConfirmMaintenance",
     u"Wollen Sie die gewählten Areas wirklich aufräumen? Dabei werden Nachrichten nach den Aufräum-Einstellungen "
     u"jeder Area gelöscht."},
    {"Msg_WaitAutoProcesses", u"Warte auf Ende von Aufräumen & Optimierung ..."},
    {"Msg_NoArea", u"Keine Area gewählt"},
    {"Msg_ConfigSaveFailed", u"Die Konfiguration konnte nicht gespeichert werden: %s"},
    {"Msg_FirstSteps", u"Noch keine Post, denn es ist keine Verbindung eingerichtet. Richten Sie Ihren Uplink unter "
                       u"„Optionen ...“ > „Verbindungen“ ein und holen Sie dann mit „Pollen“ die Post ab."},
    {"Lv_List_From", u"Von"},
    {"Lv_List_To", u"An"},
    {"Lv_List_Subject", u"Betreff"},
    {"Lv_List_Sent", u"Geschrieben"},
    {"Lv_List_Received", u"Empfangen"},
    {"Lv_List_Size", u"Größe"},
    {"Lv_List_Charset", u"Zeichensatz"},
    {"Lv_List_FromAddress", u"Absenderadresse"},
    {"Lv_List_ToAddress", u"Empfängeradresse"},
    {"Lv_Outbound_Filename", u"Dateiname"},
    {"Lv_Outbound_Size", u"Größe"},
    {"Lv_Outbound_Type", u"Typ"},
    {"Lv_Outbound_Action", u"Action"},
    {"Lv_Outbound_Path", u"Pfad"},
    {"Lv_Outbound_Flavour", u"Art"},
    {"Lv_Outbound_Messages", u"Nachr."},
    {"Msg_OutboundFileCount", u"%s Dateien"},
    {"Msg_OutboundOneFile", u"1 Datei"},
    {"Msg_Flavour_Immediate", u"Sofort"},
    {"Msg_Flavour_Crash", u"Crash"},
    {"Msg_Flavour_Normal", u"Normal"},
    {"Msg_Flavour_Hold", u"Halten"},
    {"Msg_Flavour_Direct", u"Direkt"},
    {"Lv_Contacts_Name", u"Name"},
    {"Lv_Contacts_Address", u"Adresse"},
    {"Lv_Contacts_EMail", u"E-Mail"},
    {"Msg_Bytes", u"Bytes"},
    {"Msg_PollNodeDlgCaption", u"Pollen bei Node"},
    {"Msg_NoNodelistEntryFor", u"Die Nodeliste enthält keinen Eintrag für %s"},
    {"Msg_AreaOrderInUse", u"Die Reihenfolge der Areas kann nicht geändert werden, solange ein Import läuft."},
    {"Msg_OutboundItem_Request", u"File Request"},
    {"Msg_OutboundItem_Bundle", u"Mail Bundle"},
    {"Msg_OutboundItem_AttachedFile", u"Dateianhang"},
    {"Msg_OutboundItem_TIC", u".TIC File"},
    {"Msg_OutboundItem_ArcMailBundle", u"Archived Mail Bundle"},
    {"MSG_KeepFile", u"Keep"},
    {"MSG_DeleteFile", u"Delete"},
    {"MSG_TruncateFile", u"Truncate"},
    {"Msg_ConfirmDeleteOutbound",
     u"Wollen Sie die Datei %s wirklich aus der Liste der an %s zu sendenden Dateien streichen?"},
    {"Msg_ConfirmDeleteOutboundFile", u"Die Datei %s auch löschen? Sonst bleibt sie auf der Platte liegen."},
    {"Msg_OutboundBusy", u"Die Dateien für %s werden gerade von einem anderen Programm bearbeitet; es wurde nichts "
                         u"geändert. Versuchen Sie es gleich noch einmal."},
    {"Msg_OutboundRemoveFailed", u"Die Datei %s konnte nicht aus der Liste der an %s zu sendenden Dateien "
                                 u"gestrichen werden."},
    {"Caption_Folders", u"Ordner"},
    {"Caption_Contacts", u"Kontakte"},
    {"Caption_Outbound", u"Postausgang"},
    {"Sort_Written", u"Sendedatum"},
    {"Sort_Received", u"Empfangsdatum"},
    {"Sort_Sender", u"Absender"},
    {"Sort_Receiver", u"Empfänger"},
    {"Sort_Subject", u"Betreff"},
    {"Sort_Size", u"Größe"},
    {"Msg_InfoText", u"Harbinet – ein FidoNet-Pointprogramm."},
    {"Msg_ConfirmFilterSender", u"Sollen Nachrichten von %s in dieser Area künftig gelöscht werden?"},
    {"Msg_ConfirmFilterSubject", u"Sollen Nachrichten mit dem Betreff \"%s\" in dieser Area künftig gelöscht werden?"},
    {"Msg_SenderFilterName", u"LÖSCHEN: %s in %s"},
    {"Msg_SubjectFilterName", u"LÖSCHEN: Betreff %s"},
    {"Msg_FiltersInUse", u"Die Filter können nicht geändert werden, solange ein Import läuft."},
    {"Msg_ReadingKeys", u"Beim Lesen wirken diese Tasten allein in der Nachrichtenliste und in der Nachricht (die Strg-Tasten stehen in den Menüs):"},
    {"Msg_NoUnreadArea", u"Keine andere Area hat ungelesene Nachrichten."},
    {"Msg_NoMoreUnreadInArea", u"Keine ungelesenen Nachrichten mehr in diesem Ordner; die Leertaste führt zum nächsten "
                               u"Ordner mit ungelesener Post."},
    {"Msg_DeletedUndoHint", u"%d Nachricht(en) gelöscht. Bearbeiten > Löschen rückgängig (Strg+Z) holt sie zurück, "
                            u"solange dieser Ordner offen bleibt."},
    {"Msg_UndoDeleteIncomplete", u"Nicht jede gelöschte Nachricht konnte nach %s zurückgeholt werden."},
    // Date patterns (ListDates.h) of the reading pane and, with "SHORT_", of
    // the compact list rows; the day names they show.
    {"DATETIME_Tomorrow", u"'Morgen, 'hh:mm' Uhr'"},
    {"DATETIME_Today", u"'Heute, 'hh:mm' Uhr'"},
    {"DATETIME_Yesterday", u"\"Gestern, \"hh:mm\" Uhr\""},
    {"DATETIME_DBYesterday", u"'Vorgestern, 'hh:mm\" Uhr'"},
    {"DATETIME_Weekday", u"dddd, hh:mm 'Uhr'"},
    {"DATETIME_General", u"ddd, dd.mm.yyyy hh:mm 'Uhr'"},
    {"DATETIME_Column", u"dd.mm.yyyy hh:nn"},
    {"SHORT_DATETIME_Tomorrow", u"'Tomorrow 'hh:mm"},
    {"SHORT_DATETIME_Today", u"hh:mm"},
    {"SHORT_DATETIME_Yesterday", u"'Yesterday 'hh:mm"},
    {"SHORT_DATETIME_DBYesterday", u"ddd hh:mm"},
    {"SHORT_DATETIME_Weekday", u"ddd hh:mm"},
    {"SHORT_DATETIME_General", u"yyyy-mm-dd"},
    {"ShortDayNames1", u"So"},
    {"ShortDayNames2", u"Mo"},
    {"ShortDayNames3", u"Di"},
    {"ShortDayNames4", u"Mi"},
    {"ShortDayNames5", u"Do"},
    {"ShortDayNames6", u"Fr"},
    {"ShortDayNames7", u"Sa"},
    {"LongDayNames1", u"Sonntag"},
    {"LongDayNames2", u"Montag"},
    {"LongDayNames3", u"Dienstag"},
    {"LongDayNames4", u"Mittwoch"},
    {"LongDayNames5", u"Donnerstag"},
    {"LongDayNames6", u"Freitag"},
    {"LongDayNames7", u"Samstag"},
};
const TsmlMsgLangRes Messages("TMessageListWindow", Texts);
}  // namespace

const TsmlMsgLangRes& MainMessages() { return Messages; }

namespace {
std::vector<std::u16string> Values(const QStringList& args) {
  std::vector<std::u16string> values;
  for (const QString& arg : args) values.push_back(arg.toStdU16String());
  return values;
}
}  // namespace

QString LangText(const TsmlMsgLangRes& list, const char* key, const QStringList& args) {
  if (list.BuiltIn(key).empty()) return QString::fromLatin1(key);
  return QString::fromStdU16String(list.Format(key, Values(args)));
}

QString BuiltInLangText(const TsmlMsgLangRes& list, const char* key, const QStringList& args) {
  return QString::fromStdU16String(FillPlaceholders(list.BuiltIn(key), Values(args)));
}

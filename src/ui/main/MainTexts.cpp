#include "ui/main/MainTexts.h"

#include <cstring>
#include <utility>

namespace {
const std::pair<const char*, const char*> Texts[] = {
    {"Msg_Messages", "Nachrichten"},
    {"Msg_ToSysop", "an Sie"},
    {"Msg_Unread", "ungelesen"},
    {"Msg_To", "an"},
    {"Msg_Filtered", ", %d gefiltert, %d angezeigt"},
    {"MSG_Btn_Filtered", "%d messages filtered"},
    {"MSG_Btn_Unfiltered", "unfiltered"},
    {"MSG_SortedBy", "sorted by %s"},
    {"MSG_CompactAddress", "%s to %s"},
    {"Msg_CircularREPLY", "Überkreuzende REPLYs!"},
    {"Msg_LockFailed",
     "Auf die Area %s kann momentan nicht zugegriffen werden, da sie von einem anderen Prozess benutzt wird!"},
    {"Msg_OpenFailed",
     "Auf die Area %s kann momentan nicht zugegriffen werden, da sie von einem anderen Prozess benutzt wird!"},
    {"Msg_ConfirmCatchupArea", "Wollen Sie wirklich alle Nachrichten dieser Area als gelesen markieren?"},
    {"Msg_ConfirmCatchup", "Wollen Sie wirklich alle Nachrichten der gewählten Areas als gelesen markieren?"},
    {"Msg_WaitAutoProcesses", "Warte auf Ende von Aufräumen & Optimierung ..."},
    {"Msg_NoArea", "Keine Area gewählt"},
    {"Lv_List_From", "Von"},
    {"Lv_List_To", "An"},
    {"Lv_List_Subject", "Betreff"},
    {"Lv_List_Sent", "Geschrieben"},
    {"Lv_List_Received", "Empfangen"},
    {"Lv_List_Size", "Größe"},
    {"Lv_List_Charset", "Zeichensatz"},
    {"Lv_Outbound_Filename", "Dateiname"},
    {"Lv_Outbound_Destination", "Zielsystem"},
    {"Lv_Outbound_Size", "Größe"},
    {"Lv_Outbound_Type", "Typ"},
    {"Lv_Outbound_Action", "Action"},
    {"Lv_Outbound_Path", "Pfad"},
    {"Lv_Contacts_Name", "Name"},
    {"Caption_Folders", "Ordner"},
    {"Caption_Contacts", "Kontakte"},
    {"Caption_Outbound", "Postausgang"},
    {"Caption_Unread", "Ungelesen"},
    {"Menu_File", "&Datei"},
    {"Menu_Edit", "&Bearbeiten"},
    {"Menu_View", "&Ansicht"},
    {"Menu_Message", "&Nachricht"},
    {"Menu_Folder", "&Ordner"},
    {"Menu_Fidonet", "&Fidonet"},
    {"Menu_Contacts", "&Kontakte"},
    {"Menu_Help", "&Hilfe"},
    {"Menu_ReadingPane", "&Lesebereich"},
    {"Sort_Written", "Sendedatum"},
    {"Sort_Received", "Empfangsdatum"},
    {"Sort_Sender", "Absender"},
    {"Sort_Receiver", "Empfänger"},
    {"Sort_Subject", "Betreff"},
    {"Sort_Size", "Größe"},
    {"Msg_InfoText", "Harbinet – ein FidoNet-Pointprogramm."},
};
}  // namespace

QString MainText(const char* key) {
  for (const auto& [name, text] : Texts)
    if (std::strcmp(name, key) == 0) return QString::fromUtf8(text);
  return QString::fromLatin1(key);
}

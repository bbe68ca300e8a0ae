#include "ui/settings/SettingsTexts.h"

#include "core/MsgLangRes.h"
#include "ui/common/MainTexts.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_LastLink", u"Die letzte Verbindung kann nicht gelöscht werden!"},
    {"MSG_ListInUse", u"Diese Liste kann nicht geändert werden, solange ein Import läuft."},
    {"MSG_NewPacker", u"Neuer Packer"},
    {"MSG_NewFilter", u"Neuer Filter"},
    {"MSG_PackCommand", u"Packkommando"},
    {"MSG_UnpackCommand", u"Entpackkommando"},
    {"MSG_NewMailbox", u"ACME Mailbox"},
    {"MSG_NewMailboxSysop", u"Sysop"},
    {"MSG_NotADirectory", u"%s ist kein Verzeichnis"},
    {"MSG_CannotCreateIn", u"In %s kann kein Verzeichnis angelegt werden"},
    {"MSG_CannotSave", u"Die Einstellungen konnten nicht gespeichert werden: %s"},
};
const TsmlMsgLangRes Messages("TSettingsDialog", Texts);
}  // namespace

QString SettingsMsg(const char* key, const QStringList& args) { return LangText(Messages, key, args); }

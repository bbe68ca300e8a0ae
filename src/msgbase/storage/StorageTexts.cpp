/*
 * Holds the built-in German texts of the message base under their language keys and formats one by
 * key through a single language resource registered as "TAreaList", filling each "%s" from the
 * arguments in order.
 */
#include "msgbase/storage/StorageTexts.h"

#include "core/MsgLangRes.h"

namespace {
// MSG_DiskFull has two "%s" places, the area first and then the file on the full disk, so callers
// must pass the arguments in that order.
const TMsgText Texts[] = {
    {"MSG_AddUnlistedArea", u"Soll die Area \"%s\" hinzugefügt werden? ACHTUNG: Falls die Area nicht von Ihrer "
                            u"Default-Verbindung bezogen wird, müssen Sie anschließend noch die Verbindung "
                            u"korrigieren!"},
    {"MSG_DiskFull", u"Konnte Mail nicht schreiben in Area %s.\r\nWahrscheinlich ist der Datenträger, der die "
                     u"Areadateien enthält, voll. Bitte schaffen Sie Platz auf dem Datenträger, der die Datei %s "
                     u"enthält und wählen Sie dann \"Wiederholen\". Falls Sie \"Abbrechen\" wählen, so geht alle "
                     u"nicht gesicherte Mail in dieser Area verloren!"},
};
const TsmlMsgLangRes Messages("TAreaList", Texts);
}  // namespace

std::u16string StorageText(std::string_view key, const std::vector<std::u16string>& args) {
  return Messages.Format(key, args);
}

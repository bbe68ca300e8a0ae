#include "msgimport/ImportTexts.h"

#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Message", u"Nachricht %s"},
    {"MSG_HeaderAt", u"Kopf bei %s"},
    {"MSG_NoJamHeader", u"%s: kein JAM-Basiskopf"},
    {"MSG_NoSquishHeader", u"%s: kein Squish-Basiskopf"},
    {"MSG_JamIndexMissing", u"fehlt; die Köpfe werden in der Reihenfolge der Datei gelesen"},
    {"MSG_SquishIndexMissing", u"fehlt; die Rahmen werden vom ersten an verfolgt"},
    {"MSG_EndsInHeader", u"die Datei endet im Kopf"},
    {"MSG_NoSignature", u"keine Kopfkennung; %s Bytes übersprungen"},
    {"MSG_FieldsPastEnd", u"ihre Kopffelder reichen über das Ende der Kopfdatei"},
    {"MSG_FieldPastHeader", u"ein Kopffeld reicht über den Kopf hinaus"},
    {"MSG_TextTooLong", u"ihr Text von %s Bytes ist länger als jede Nachricht"},
    {"MSG_TextPastEnd", u"ihr Text liegt hinter dem Ende der Textdatei"},
    {"MSG_Unreadable", u"sie kann nicht gelesen werden"},
    {"MSG_ShortFile", u"kürzer als ein Nachrichtenkopf"},
    {"MSG_LongFile", u"länger als jede Nachricht"},
    {"MSG_FrameOutside", u"ihr Rahmen liegt außerhalb der Datendatei"},
    {"MSG_NoFrame", u"kein Rahmen bei %s"},
    {"MSG_LengthsPast", u"ihre Längen reichen über ihren Rahmen oder die Datendatei"},
};
const TsmlMsgLangRes Messages("TBaseImport", Texts);
}  // namespace

std::string ImportText(std::string_view key, const std::vector<std::string>& args) {
  std::vector<std::u16string> wide;
  for (const std::string& arg : args) wide.push_back(Utf8ToUtf16(arg));
  return Utf16ToUtf8(Messages.Format(key, wide));
}

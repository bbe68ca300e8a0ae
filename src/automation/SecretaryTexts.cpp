/*
 * Holds the report texts of the filters as key and text pairs under the list name "TSecretary",
 * and turns one of them into a finished message by filling its placeholders, in order, from the
 * given arguments.
 */
#include "automation/SecretaryTexts.h"

#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_FilterFailed", u"Filter \"%s\" ist bei der Mail von \"%s\" fehlgeschlagen, sie wurde ungefiltert "
                         "eingeordnet: %s"},
    {"MSG_CopyAreaFailed", u"Konnte %s nicht anlegen!"},
    {"MSG_SaveFailed", u"Konnte nicht in Textdatei schreiben in Filter %s"},
    {"MSG_LaunchFailed", u"Filter \"%s\": das Programm \"%s\" endete mit %s"},
    {"MSG_LaunchFileFailed", u"Filter \"%s\": die Mail konnte nicht für das Programm geschrieben werden"},
    {"MSG_AnswerFileMissing", u"Filter \"%s\": die Antwortdatei %s konnte nicht gelesen werden"},
    {"MSG_AnswersLimited", u"%d automatische Antworten wurden nicht geschickt (höchstens %d je Lauf)"},
};
const TsmlMsgLangRes Messages("TSecretary", Texts);
}  // namespace

// Looks `key` up in Messages and returns the formatted text. `args` defaults to empty, for texts
// that have no placeholders.
std::u16string SecretaryText(std::string_view key, const std::vector<std::u16string>& args) {
  return Messages.Format(key, args);
}

/*
 * Holds the built-in German texts for unpacking errors under the resource name TUnpackControl.
 * UnpackText formats them and returns UTF-8, so they can serve as exception messages.
 */
#include "tosser/UnpackControl.h"

#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Aborted", u"Entpacken abgebrochen"},
    {"MSG_TooBig", u"Das Archiv entpackt zu mehr als %d Bytes"},
    {"MSG_TimeLimit", u"Zeitlimit für das Entpacken überschritten"},
    {"MSG_NotStarted", u"Das Entpackprogramm \"%s\" kann nicht gestartet werden: %s"},
    {"MSG_NotStored", u"Entpackte Dateien in %s nicht gespeichert: %s"},
};
const TsmlMsgLangRes Messages("TUnpackControl", Texts);
}  // namespace

std::string UnpackText(std::string_view key, const std::vector<std::u16string>& args) {
  return Utf16ToUtf8(Messages.Format(key, args));
}

// The message names the budget that was exceeded, for example 1073741824 when the default total
// limit applied.
EUnpackTooBig::EUnpackTooBig(uint64_t budget)
    : EUnpackError(UnpackText("MSG_TooBig", {NumberText(static_cast<long long>(budget))})) {}

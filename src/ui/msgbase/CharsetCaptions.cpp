#include "ui/msgbase/CharsetCaptions.h"

#include "core/MsgLangRes.h"
#include "msgbase/text/CharsetRegistry.h"

namespace {
const TMsgText Texts[] = {
    {"Encoding_Automatic", u"<Automatisch>"},
    {"Encoding_IBMPC", u"IBMPC"},
    {"Encoding_Latin1", u"Latin-1"},
    {"Encoding_CP866", u"CP866"},
    {"Encoding_UTF8", u"UTF-8"},
    {"Encoding_Kamenicky", u"CP895"},
    {"Encoding_CP850", u"CP850"},
    {"Encoding_Latin2", u"Latin-2"},
    {"Encoding_CP852", u"CP852"},
    {"Encoding_CP1250", u"CP1250"},
    {"Encoding_CP1251", u"CP1251"},
    {"Encoding_CP1252", u"CP1252"},
    {"Encoding_CP10000", u"CP10000"},
};
const TsmlMsgLangRes Messages("TCharsetCaptions", Texts);
}  // namespace

void RefreshCharsetCaptions(TCharsetRegistry& registry) {
  registry.RefreshCaptions([](std::string_view key) { return Messages.Msg(key); });
}

QString AutomaticCharsetCaption() { return QString::fromStdU16String(Messages.Msg("Encoding_Automatic")); }

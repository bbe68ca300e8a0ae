#pragma once
// The main window's message list (section "TMessageListWindow"): the texts
// it composes at run time, the dates of the list and the reading pane, and
// the day names they use, each in the current language. Keys that are not
// known come back as the key itself, so a missing text shows up instead of
// vanishing.
#include <QString>
#include <QStringList>

#include "core/MsgLangRes.h"

const TsmlMsgLangRes& MainMessages();

// The text of `key` in `list`, each placeholder ("%s", "%d") filled with the
// next of `args`.
QString LangText(const TsmlMsgLangRes& list, const char* key, const QStringList& args = {});
// The same with the built-in text of `key`, whatever the language.
QString BuiltInLangText(const TsmlMsgLangRes& list, const char* key, const QStringList& args = {});
inline QString MainText(const char* key, const QStringList& args = {}) { return LangText(MainMessages(), key, args); }

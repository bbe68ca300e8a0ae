#pragma once
// The message editor's message list (section "TMessageEditor"): the texts it
// composes at run time (status bar, copies summary, questions) and why a
// save did not happen, each in the current language.
#include <QString>
#include <QStringList>

#include "msgbase/compose/DraftSave.h"

QString EditorText(const char* key, const QStringList& args = {});

// Why `result` stored nothing, or the note a stored one leaves (a change
// stored as a new message); empty when there is nothing to say.
QString SaveReason(const TSaveResult& result);

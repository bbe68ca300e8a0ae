#pragma once
// The main window's own texts by language key, with their built-in German
// values. Keys that are not known come back as the key itself, so a missing
// text shows up instead of vanishing.
#include <QString>

QString MainText(const char* key);

#pragma once
// The composed texts of the settings window and its pages (section
// "TSettingsDialog" of the language files), in the current language.
#include <QString>
#include <QStringList>

QString SettingsMsg(const char* key, const QStringList& args = {});

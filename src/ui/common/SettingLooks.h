#pragma once
// Colours and fonts of the settings as the widgets draw them: a stored
// colour is either a plain RGB value or a system colour, which follows the
// palette of the widget that shows it.
#include <QColor>
#include <QFont>
#include <QPalette>

#include "core/Settings.h"

QColor SettingColor(TColorValue value, const QPalette& palette);
// A fixed-pitch font of the setting's name, size (10 when none) and styles.
QFont SettingFont(const TFontSetting& setting);

#pragma once
// Pictures of the main window in its main states, for the documentation and
// for checking the look: when the desktop program runs with
// HARBINET_SCREENSHOT_DIR set, it shows each state, saves it as PNG into
// that directory and closes the window.
#include <QString>

class TAreaList;
class TMessageListWindow;

void RunScreenshotTour(TMessageListWindow& window, TAreaList& areas, const QString& directory);

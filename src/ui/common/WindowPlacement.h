#pragma once
// Where windows open: a window of its own that belongs to another (the
// mailer, the search, the export, an area manager, the settings, a
// properties window) opens centred over that window's frame and within the
// available area of its screen, never at a screen corner or partly off it.
//
// The centring is done once per window, the first time it is shown: a
// window the user (or its code) has moved since keeps its place, and one
// whose owner is not shown is left to the window system.
// Runs on the user-interface thread.
#include <QRect>

class QWidget;

// The rectangle of size `size` centred over `over`, moved into `available`
// (its top left corner kept inside when it is larger).
QRect CentredOver(const QSize& size, const QRect& over, const QRect& available);

// Centres `window` over its parent's window now.
void CentreOnParent(QWidget* window);

// From now on every window that belongs to another is centred on it when it
// is first shown. Once per application; later calls change nothing.
void CentreSecondaryWindows();

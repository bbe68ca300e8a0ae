#pragma once
// Shows the one properties window of a configured object: the open one when
// the object has one (it registers itself in the object's PropertiesWindow),
// else a new one made by `create`, centred on its screen the first time.
#include <QScreen>
#include <QWidget>

template <class TWindow, class TObject, class TCreate>
TWindow* ShowPropertiesWindow(TObject& object, TCreate create) {
  auto* window = dynamic_cast<TWindow*>(object.PropertiesWindow);
  if (!window) {
    window = create();
    window->adjustSize();
    if (QScreen* screen = window->screen())
      window->move(screen->availableGeometry().center() - window->rect().center());
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

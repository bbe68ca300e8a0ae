#pragma once
// The open window of a plain value that is copied and compared (a filter):
// a copy starts without a window, two values never differ by their
// windows, and the window closes when its value goes away.
#include "core/ObjectView.h"

class TPropertiesWindowSlot {
public:
  TPropertiesWindowSlot() = default;
  TPropertiesWindowSlot(const TPropertiesWindowSlot&) {}
  TPropertiesWindowSlot& operator=(const TPropertiesWindowSlot&) { return *this; }
  ~TPropertiesWindowSlot() {
    if (PropertiesWindow) PropertiesWindow->CloseView();
  }
  friend bool operator==(const TPropertiesWindowSlot&, const TPropertiesWindowSlot&) { return true; }

  TObjectView* PropertiesWindow = nullptr;  // at most one; null when none is open
};

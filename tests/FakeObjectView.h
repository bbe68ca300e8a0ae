#pragma once
// An object view that counts how often its object refreshed and closed it.
#include "core/ObjectView.h"

class TFakeObjectView : public TObjectView {
public:
  void RefreshView() override { ++Refreshed; }
  void CloseView() override { ++Closed; }
  int Refreshed = 0;
  int Closed = 0;
};

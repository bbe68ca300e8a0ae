#pragma once
// The open window of one configured object (a mailbox, a packer, an uplink),
// as the object sees it. The window registers itself in the object's
// PropertiesWindow and removes itself when it closes; the object refreshes
// it when it takes new values and closes it when it goes away, so a window
// never outlives its object.
class TObjectView {
public:
  virtual ~TObjectView() = default;
  virtual void RefreshView() = 0;
  virtual void CloseView() = 0;
};

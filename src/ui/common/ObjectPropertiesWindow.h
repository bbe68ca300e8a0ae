#pragma once
// The properties window of a configured object that keeps its open window in
// PropertiesWindow (a TObjectView): at most one window per object, centred
// on its screen when new, captioned "Eigenschaften von " + the object's name.
// The window is registered with its object while it is open, shows the
// object's values afresh whenever the object takes new ones, and closes
// itself when the object goes away; nothing is written into an object that
// is gone.
#include <QScreen>

#include "core/ObjectView.h"
#include "ui/common/PropertiesWindow.h"

template <class TObject>
class TObjectPropertiesWindow : public TPropertiesWindow, public TObjectView {
public:
  ~TObjectPropertiesWindow() override {
    if (object_) object_->PropertiesWindow = nullptr;
  }

  void RefreshView() final {
    ShowValues(*object_);
    UpdateCaption();
    SetModified(false);
  }

  void CloseView() final {
    object_ = nullptr;
    close();
  }

protected:
  TObjectPropertiesWindow(TObject& object, QWidget* parent, Qt::WindowFlags flags = Qt::WindowFlags())
      : TPropertiesWindow(parent, flags), object_(&object) {
    object.PropertiesWindow = this;
  }

  // Shows the object's open window, else a new one made by `create`.
  template <class TWindow, class TCreate>
  static TWindow* Show(TObject& object, TCreate create) {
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

  // Fills the inputs from the object.
  virtual void ShowValues(TObject& object) = 0;
  // Writes the shown values into the object; false (nothing written) when
  // they cannot be read.
  virtual bool StoreValues(TObject& object) = 0;
  // The object's name as the caption shows it.
  virtual QString CaptionName(const TObject& object) const = 0;

private:
  bool Store() final {
    if (!object_ || !StoreValues(*object_)) return false;
    UpdateCaption();
    return true;
  }

  void UpdateCaption() { setWindowTitle(QStringLiteral("Eigenschaften von %1").arg(CaptionName(*object_))); }

  TObject* object_;
};

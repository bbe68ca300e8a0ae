#pragma once
// The properties window of a configured object that keeps its open window in
// PropertiesWindow (a TObjectView): at most one window per object, centred
// on its screen when new, captioned "Eigenschaften von " + the object's name
// ("Form_Caption" of the window's message list, in the current language).
// The window is registered with its object while it is open, shows the
// object's values afresh whenever the object takes new ones, and closes
// itself when the object goes away; nothing is written into an object that
// is gone.
//
// The window follows the language: on a change it takes its widgets' texts
// and its caption anew and keeps every shown value, so a language change is
// no change to apply.
#include "core/MsgLangRes.h"
#include "core/ObjectView.h"
#include "ui/common/FormLangRes.h"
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
  // `messages` is the window's message list; its section is the window's.
  TObjectPropertiesWindow(TObject& object, const TsmlMsgLangRes& messages, QWidget* parent,
                          Qt::WindowFlags flags = Qt::WindowFlags())
      : TPropertiesWindow(parent, flags), object_(&object), messages_(messages) {
    object.PropertiesWindow = this;
  }

  // Called once the widgets are built: they take their texts by name from
  // the window's section, but for `ignored` (texts the window sets itself,
  // renewed in Retranslate).
  void FollowLanguage(QStringList ignored = {}) {
    auto* lang = new TsmlFormLangRes(this, std::string(messages_.Section()).c_str());
    lang->IgnoreFormCaption = true;
    lang->IgnoreControls = std::move(ignored);
    lang->Retranslate = [this] {
      UpdateCaption();
      Retranslate();
    };
    lang->Apply();
  }

  // Shows the object's open window, else a new one made by `create`.
  template <class TWindow, class TCreate>
  static TWindow* Show(TObject& object, TCreate create) {
    auto* window = dynamic_cast<TWindow*>(object.PropertiesWindow);
    const bool created = !window;
    if (created) window = create();
    Present(window, created);
    return window;
  }

  // Fills the inputs from the object.
  virtual void ShowValues(TObject& object) = 0;
  // Writes the shown values into the object; false (nothing written) when
  // they cannot be read.
  virtual bool StoreValues(TObject& object) = 0;
  // The object's name as the caption shows it.
  virtual QString CaptionName(const TObject& object) const = 0;
  // Renews the composed texts after a language change; no shown value changes.
  virtual void Retranslate() {}

private:
  bool Store() final {
    if (!object_ || !StoreValues(*object_)) return false;
    UpdateCaption();
    return true;
  }

  void UpdateCaption() {
    if (object_)
      setWindowTitle(QString::fromStdU16String(
          messages_.Format("Form_Caption", {CaptionName(*object_).toStdU16String()})));
  }

  TObject* object_;
  const TsmlMsgLangRes& messages_;
};

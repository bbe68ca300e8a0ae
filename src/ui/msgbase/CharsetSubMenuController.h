#pragma once
// Owns the character set submenus of the windows and rebuilds them, keeping
// each one's checked code, whenever the registry's captions change. The
// captions are those of the current language: taken when the controller is
// made and again when a language change reaches it through its parent
// window. A submenu whose menu is destroyed is removed on its own.
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "msgbase/text/CharsetRegistry.h"
#include "ui/msgbase/CharsetSubmenu.h"

class QMenu;

class TTBXCharsetSubMenuController : public QObject, private TCharsetRegistryObserver {
public:
  explicit TTBXCharsetSubMenuController(TCharsetRegistry& registry, QObject* parent = nullptr);
  ~TTBXCharsetSubMenuController() override;

  // Fills `menu` with the entries; an empty first caption means no first
  // entry. A menu that already has a submenu gets a new one in its place.
  TTBXCharsetSubmenu* CreateSubmenu(QMenu* menu, const QString& firstCaption = QString());
  void RemoveSubmenu(QMenu* menu);

protected:
  bool event(QEvent* event) override;

private:
  void CaptionsChanged() override;

  TCharsetRegistry& registry_;
  std::vector<std::unique_ptr<TTBXCharsetSubmenu>> submenus_;
};

#include "ui/msgbase/CharsetSubMenuController.h"

#include <QEvent>
#include <QMenu>

#include "ui/msgbase/CharsetCaptions.h"

TTBXCharsetSubMenuController::TTBXCharsetSubMenuController(TCharsetRegistry& registry, QObject* parent)
    : QObject(parent), registry_(registry) {
  RefreshCharsetCaptions(registry_);
  registry_.AddObserver(this);
}

TTBXCharsetSubMenuController::~TTBXCharsetSubMenuController() { registry_.RemoveObserver(this); }

TTBXCharsetSubmenu* TTBXCharsetSubMenuController::CreateSubmenu(QMenu* menu, const QString& firstCaption) {
  RemoveSubmenu(menu);
  submenus_.push_back(std::make_unique<TTBXCharsetSubmenu>(menu, registry_, firstCaption));
  connect(menu, &QObject::destroyed, this, [this, menu] { RemoveSubmenu(menu); });
  return submenus_.back().get();
}

void TTBXCharsetSubMenuController::RemoveSubmenu(QMenu* menu) {
  disconnect(menu, nullptr, this, nullptr);
  std::erase_if(submenus_, [menu](const auto& submenu) { return submenu->Menu() == menu; });
}

bool TTBXCharsetSubMenuController::event(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RefreshCharsetCaptions(registry_);
  return QObject::event(event);
}

void TTBXCharsetSubMenuController::CaptionsChanged() {
  for (const auto& submenu : submenus_)
    submenu->Refill();
}

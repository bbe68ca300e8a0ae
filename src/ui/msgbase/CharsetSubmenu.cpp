#include "ui/msgbase/CharsetSubmenu.h"

#include <QActionGroup>
#include <QMenu>

#include "ui/msgbase/CharsetCaptions.h"

TTBXCharsetSubmenu::TTBXCharsetSubmenu(QMenu* menu, const TCharsetRegistry& registry,
                                       const QString& firstCaption, QObject* parent)
    : QObject(parent), menu_(menu), registry_(registry), group_(new QActionGroup(this)),
      firstCaption_(firstCaption) {
  group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  connect(group_, &QActionGroup::triggered, this, [this](QAction* action) {
    code_ = action->data().toInt();
    if (onClick_)
      onClick_(code_);
  });
  Refill();
}

void TTBXCharsetSubmenu::SetCode(int code) {
  code_ = code;
  for (QAction* action : group_->actions())
    action->setChecked(action->data().toInt() == code);
}

void TTBXCharsetSubmenu::SetFirstCaption(const QString& caption) {
  if (caption == firstCaption_ && !automatic_)
    return;
  automatic_ = false;
  firstCaption_ = caption;
  Refill();
}

void TTBXCharsetSubmenu::SetAutomaticFirstEntry() {
  automatic_ = true;
  Refill();
}

void TTBXCharsetSubmenu::Refill() {
  if (automatic_)
    firstCaption_ = AutomaticCharsetCaption();
  menu_->clear();  // deletes the entries, which leave the group
  if (!firstCaption_.isEmpty()) {
    AddEntry(firstCaption_, 0);
    menu_->addSeparator();
  }
  for (const TCharsetRegistry::TEntry& entry : registry_.Entries())
    AddEntry(QString::fromStdU16String(entry.Caption), entry.Code);
}

void TTBXCharsetSubmenu::AddEntry(const QString& caption, int code) {
  QAction* action = menu_->addAction(caption);
  action->setCheckable(true);
  action->setData(code);
  group_->addAction(action);
  action->setChecked(code == code_);
}

#include "ui/editor/ContactMenus.h"

#include <QMenu>
#include <QToolButton>
#include <algorithm>

std::vector<TContactEntry> ContactEntries(const TGroup& book, TContactKind kind) {
  std::vector<TContactEntry> entries;
  for (int i = 0; i < book.Count(); ++i) {
    const TFriend& contact = *book.Item(i);
    const QString address = kind == TContactKind::Fidonet
                                ? (contact.Address == TFidoAddr{} ? QString()
                                                                  : QString::fromStdString(AddrToStr(contact.Address)))
                                : QString::fromStdU16String(contact.EMail);
    if (!address.isEmpty())
      entries.push_back({QStringLiteral("%1 (%2)").arg(QString::fromStdU16String(contact.Name), address), contact});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const TContactEntry& a, const TContactEntry& b) {
    return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
  });
  return entries;
}

QToolButton* NewContactsButton(const QString& objectName, const TGroup* const& book, TContactKind kind,
                               std::function<void(const TFriend&)> chosen, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  button->setMenu(menu);
  QObject::connect(menu, &QMenu::aboutToShow, button, [menu, &book, kind, chosen] {
    menu->clear();
    if (!book) return;
    for (TContactEntry& entry : ContactEntries(*book, kind))
      menu->addAction(entry.Text, menu, [chosen, contact = std::move(entry.Contact)] { chosen(contact); });
  });
  return button;
}

#pragma once
// The editor's contacts menus: the address book's entries that have a
// FidoNet address (for the receiver) or an e-mail address (for the gateway's
// reply address), each as "%s (%s)" with the name and that address, sorted.
// The menu is built anew each time it opens, so it shows the address book as
// it is then.
#include <QString>
#include <functional>
#include <vector>

#include "automation/AddressBook.h"

class QToolButton;
class QWidget;

enum class TContactKind { Fidonet, EMail };

struct TContactEntry {
  QString Text;
  TFriend Contact;
};

std::vector<TContactEntry> ContactEntries(const TGroup& book, TContactKind kind);

// A tool button whose menu lists ContactEntries of `book` (none: an empty
// menu); choosing an entry calls `chosen` with a copy of its contact. The
// pointer `book` refers to is read each time the menu opens, so it must
// outlive the button (the editors' context holds it).
QToolButton* NewContactsButton(const QString& objectName, const TGroup* const& book, TContactKind kind,
                               std::function<void(const TFriend&)> chosen, QWidget* parent = nullptr);

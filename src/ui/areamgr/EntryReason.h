#pragma once
// A label beside an input that says what is wrong with the text typed into
// it, in the current language, and is empty while the text is right. It
// follows every change of the text; windows call RefreshEntryReasons after a
// language change. The texts come from the message list "TEntryReason",
// which every window that checks its inputs shares.
#include <QLabel>
#include <functional>

#include "areamgr/EntryChecks.h"
#include "msgbase/storage/NewAreaName.h"

class QLineEdit;

class TEntryReason : public QLabel {
  Q_OBJECT
public:
  // `reason` gives the text for the input's text (empty: nothing wrong).
  TEntryReason(QLineEdit* edit, std::function<QString(const QString&)> reason, QWidget* parent);
  bool Right() const { return text().isEmpty(); }
  void Refresh();

private:
  QLineEdit* edit_;
  std::function<QString(const QString&)> reason_;
};

// The reasons of the checks, empty when there is nothing to say.
QString AddressReason(const TAddressCheck& check);
QString HostReason(const THostCheck& check);
QString PortReason(bool valid);
QString AreaNameReason(TAreaNameFault fault);
// "Bitte einen Namen eingeben" for an empty name.
QString NameReason(const QString& name);

// A reason for an address field that also writes the address in its full
// form when the field is left (a text that reads as an address otherwise
// written, such as "2:123/456.0", becomes "2:123/456"); the edit then tells
// textEdited, as if typed. With TEmptyAddress::Quiet an empty field shows
// no reason (its placeholder tells the form wanted); it is still no address.
enum class TEmptyAddress { Faulty, Quiet };
TEntryReason* WatchAddress(QLineEdit* edit, QWidget* parent, TEmptyAddress empty = TEmptyAddress::Faulty);

// Every reason label in `window` composes its text anew.
void RefreshEntryReasons(QWidget* window);

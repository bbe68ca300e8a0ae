#pragma once
// The properties window of one contact of the address book (modeless, at
// most one per contact), caption "Eigenschaften von " + the name field's
// text: page "Daten" with " Name ", " Fidonet " "Netmail" (the address, empty
// for none) and " Internet " "eMail", page "Notizen" with the notes.
//
// Storing ("&Übernehmen", or "&OK", which also closes) writes every value
// into the contact in one change of the address book, so its views and its
// saving follow once. An empty netmail field clears the address; a field
// that is no usable address is named beside it and nothing is stored, the
// window stays open with what was typed. The window closes itself when its
// contact leaves the address book.
#include "ui/common/PropertiesWindow.h"

class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TGroup;
struct TFriend;

class TAddressProperties : public TPropertiesWindow {
  Q_OBJECT
public:
  // Shows the window of `contact` (one of `book`'s), made on first use.
  static TAddressProperties* ShowFor(TGroup& book, const TFriend& contact, QWidget* parent = nullptr);
  ~TAddressProperties() override;
  // Puts the focus into the name field with its text selected.
  void FocusName();

private:
  TAddressProperties(TGroup& book, const TFriend& contact, QWidget* parent);
  QWidget* BuildDataPage();
  void ShowValues();
  void UpdateCaption();
  bool Store() override;

  TGroup& book_;
  const TFriend* contact_;
  int observer_ = 0;
  QTabWidget* pages_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* address_ = nullptr;
  QLineEdit* email_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
};

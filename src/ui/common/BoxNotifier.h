#pragma once
// Notes and questions of a window as message boxes over that window, their
// buttons labelled from the message list of section "TBoxNotifier" in the
// current language (Qt's own button texts would not follow the choice). For
// the user-interface thread only.
#include <QMessageBox>
#include <QWidget>

#include "core/UserNotifier.h"

class TBoxNotifier : public TUserNotifier {
public:
  explicit TBoxNotifier(QWidget* owner) : owner_(owner) {}
  void ShowError(const std::u16string& text) override;
  void ShowInfo(const std::u16string& text) override;
  bool AskYesNo(const std::u16string& text) override;
  // One button per choice, in order; the safe one is the default and Escape's.
  size_t AskChoice(const std::u16string& text, const std::vector<std::u16string>& choices, size_t safe) override;

private:
  QWidget* owner_;
};

// Shows a modal box over `owner` with `buttons` (any of Ok, Yes and No)
// labelled in the current language; returns the button chosen.
QMessageBox::StandardButton ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons);

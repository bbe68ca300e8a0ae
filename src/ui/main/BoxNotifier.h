#pragma once
// Notes and questions of a window as message boxes over that window. For the
// user-interface thread only.
#include <QWidget>

#include "core/UserNotifier.h"

class TBoxNotifier : public TUserNotifier {
public:
  explicit TBoxNotifier(QWidget* owner) : owner_(owner) {}
  void ShowError(const std::u16string& text) override;
  void ShowInfo(const std::u16string& text) override;
  bool AskYesNo(const std::u16string& text) override;

private:
  QWidget* owner_;
};

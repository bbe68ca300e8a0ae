#pragma once
// What the engine needs from the person at the screen: show an error or a
// note, ask a yes/no question. The desktop program installs an implementation
// that reaches the windows from any thread (queued or blocking-queued onto
// the user-interface thread); headless commands and tests keep the default,
// which writes the texts to the log and answers every question with "no".
// Callers must not hold a lock that the user-interface thread may wait for.
#include <string>

class TUserNotifier {
public:
  virtual ~TUserNotifier() = default;
  virtual void ShowError(const std::u16string& text);
  virtual void ShowInfo(const std::u16string& text);
  virtual bool AskYesNo(const std::u16string& text);
};

// The process-wide instance. Set it before workers start; nullptr restores
// the default. The notifier set must outlive its use.
TUserNotifier& UserNotifier();
void SetUserNotifier(TUserNotifier* notifier);

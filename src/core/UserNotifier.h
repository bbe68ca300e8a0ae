#pragma once
// What the engine needs from the person at the screen: show an error or a
// note, ask a yes/no question. The desktop program installs message boxes
// that reach the user-interface thread from any thread; headless commands
// install one that writes to standard error. The default, which tests keep,
// writes the texts to the log. Every question may be answered "no" without
// asking anybody (the default, headless, at shutdown), so "no" must always be
// the answer that loses nothing. Callers must not hold a lock that the
// user-interface thread may wait for.
#include <cstddef>
#include <string>
#include <vector>

class TUserNotifier {
public:
  virtual ~TUserNotifier() = default;
  virtual void ShowError(const std::u16string& text);
  virtual void ShowInfo(const std::u16string& text);
  virtual bool AskYesNo(const std::u16string& text);
  // Asks `text` with the answers `choices` (captions; "&" marks a key) and
  // returns the position of the one taken. `safe`, the answer that loses
  // nothing, is the default button and the answer when nobody is asked.
  virtual size_t AskChoice(const std::u16string& text, const std::vector<std::u16string>& choices, size_t safe);
  // False when nobody can answer a question (headless runs): the engine then
  // takes the answer that loses nothing without putting the question.
  virtual bool Attended() const { return true; }
};

// The process-wide instance. Set it before workers start; nullptr restores
// the default. The notifier set must outlive its use.
TUserNotifier& UserNotifier();
void SetUserNotifier(TUserNotifier* notifier);

// Installs a notifier until Uninstall or its own end, whichever is first;
// then the default is back.
class TInstalledNotifier {
public:
  explicit TInstalledNotifier(TUserNotifier& notifier) { SetUserNotifier(&notifier); }
  ~TInstalledNotifier() { Uninstall(); }
  TInstalledNotifier(const TInstalledNotifier&) = delete;
  TInstalledNotifier& operator=(const TInstalledNotifier&) = delete;
  void Uninstall() { SetUserNotifier(nullptr); }
};

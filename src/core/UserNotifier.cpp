/*
 * Provides the default notifier, which only writes to the log: questions are logged as warnings
 * and answered "no", or with the safe choice. The current notifier sits in an atomic pointer, and
 * nullptr puts the default back.
 */
#include "core/UserNotifier.h"

#include <atomic>

#include "core/Log.h"
#include "core/TextHelpers.h"

void TUserNotifier::ShowError(const std::u16string& text) { LogError(Utf16ToUtf8(text)); }

void TUserNotifier::ShowInfo(const std::u16string& text) { LogInfo(Utf16ToUtf8(text)); }

bool TUserNotifier::AskYesNo(const std::u16string& text) {
  LogWarning(Utf16ToUtf8(text) + " (answered: no)");
  return false;
}

size_t TUserNotifier::AskChoice(const std::u16string& text, const std::vector<std::u16string>& choices, size_t safe) {
  // Through `at`, a `safe` position outside `choices` throws std::out_of_range instead of being
  // logged.
  LogWarning(Utf16ToUtf8(text) + " (answered: " + Utf16ToUtf8(choices.at(safe)) + ")");
  return safe;
}

namespace {
TUserNotifier defaultNotifier;
std::atomic<TUserNotifier*> currentNotifier{&defaultNotifier};
}  // namespace

TUserNotifier& UserNotifier() { return *currentNotifier.load(); }

void SetUserNotifier(TUserNotifier* notifier) { currentNotifier.store(notifier ? notifier : &defaultNotifier); }

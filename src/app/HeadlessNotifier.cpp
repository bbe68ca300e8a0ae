#include "app/HeadlessNotifier.h"

#include <algorithm>
#include <string>

#include "core/TextHelpers.h"

void THeadlessNotifier::ShowError(const std::u16string& text) { Line(text, ""); }

void THeadlessNotifier::ShowInfo(const std::u16string& text) { Line(text, ""); }

bool THeadlessNotifier::AskYesNo(const std::u16string& text) {
  Line(text, " [answered \"no\": nobody to ask]");
  return false;
}

void THeadlessNotifier::Line(const std::u16string& text, const char* suffix) {
  // The engine's texts break lines with CR LF; here each text is one line.
  std::string line = Utf16ToUtf8(text);
  std::erase(line, '\r');
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::lock_guard lock(mutex_);
  err_ << "harbinet: " << line << suffix << "\n" << std::flush;
}

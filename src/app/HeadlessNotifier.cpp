#include "app/HeadlessNotifier.h"

#include <algorithm>
#include <string>

#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_AnsweredNo", u"%s [mit \"nein\" beantwortet: niemand da, der gefragt werden kann]"},
};
const TsmlMsgLangRes Messages("THeadlessNotifier", Texts);
}  // namespace

void THeadlessNotifier::ShowError(const std::u16string& text) { Line(text); }

void THeadlessNotifier::ShowInfo(const std::u16string& text) { Line(text); }

bool THeadlessNotifier::AskYesNo(const std::u16string& text) {
  Line(Messages.Format("MSG_AnsweredNo", {text}));
  return false;
}

void THeadlessNotifier::Line(const std::u16string& text) {
  // The engine's texts break lines with CR LF; here each text is one line.
  std::string line = Utf16ToUtf8(text);
  std::erase(line, '\r');
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::lock_guard lock(mutex_);
  err_ << "harbinet: " << line << "\n" << std::flush;
}

#pragma once
// A message of a message list in the current language, as UTF-8 for the
// terminal: each placeholder filled in order with the next (UTF-8) argument.
// Looking a message up may log (a translation that is not used), so a line
// is composed whole before it is written.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"

inline std::string ConsoleText(const TsmlMsgLangRes& list, std::string_view key,
                               const std::vector<std::string>& args = {}) {
  std::vector<std::u16string> wide;
  for (const std::string& arg : args) wide.push_back(Utf8ToUtf16(arg));
  return Utf16ToUtf8(list.Format(key, wide));
}

// "harbinet: TEXT" as one line on the error stream.
inline void ErrorLine(std::ostream& err, const std::string& text) { err << "harbinet: " + text + "\n"; }

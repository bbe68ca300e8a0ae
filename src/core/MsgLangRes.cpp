/*
 * Keeps a process-wide registry of message lists, each adding itself when constructed, and looks
 * up their texts. A lookup takes the built-in text of a name, lets the current language replace
 * it, and then fills placeholders with arguments in order. Count chooses a singular variant for a
 * count of one.
 */
#include "core/MsgLangRes.h"

#include <mutex>

#include "core/Language.h"

namespace {
// A function-local static, so a list constructed during another file's static initialisation still
// finds the vector already built.
std::vector<const TsmlMsgLangRes*>& Registry() {
  static std::vector<const TsmlMsgLangRes*> lists;
  return lists;
}
std::mutex registryMutex;
}  // namespace

TsmlMsgLangRes::TsmlMsgLangRes(std::string_view section, std::span<const TMsgText> list)
    : section_(section), list_(list) {
  std::lock_guard lock(registryMutex);
  Registry().push_back(this);
}

std::vector<const TsmlMsgLangRes*> TsmlMsgLangRes::All() {
  std::lock_guard lock(registryMutex);
  return Registry();
}

std::u16string_view TsmlMsgLangRes::BuiltIn(std::string_view name) const {
  for (const TMsgText& entry : list_)
    if (entry.Name == name) return entry.Text;
  return {};
}

std::u16string TsmlMsgLangRes::Msg(std::string_view name) const {
  std::u16string_view builtIn = BuiltIn(name);
  if (builtIn.empty()) return {};
  std::u16string translated = ReadText(*CurrentLanguage(), section_, name, builtIn);
  // An empty translation falls back to the built-in text.
  return translated.empty() ? std::u16string(builtIn) : translated;
}

std::u16string TsmlMsgLangRes::Count(std::string_view name, long long count) const {
  const std::string one = std::string(name) + "_One";
  // Example: Count("Files", 1) uses "Files_One" when the table has it, else "Files";
  // Count("Files", 3) uses "Files"; the count in decimal is the only argument.
  return Format(count == 1 && !BuiltIn(one).empty() ? std::string_view(one) : name, {NumberText(count)});
}

std::u16string TsmlMsgLangRes::Format(std::string_view name, const std::vector<std::u16string>& args) const {
  return FillPlaceholders(Msg(name), args);
}

void TsmlMsgLangRes::AutoCreate(TLangFile& file, const TLangSwitches& switches) const {
  for (const TMsgText& entry : list_) ReadText(file, switches, section_, entry.Name, entry.Text);
}

std::u16string FillPlaceholders(std::u16string_view text, const std::vector<std::u16string>& args) {
  std::u16string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && (text[j] == u'-' || text[j] == u'.' || (text[j] >= u'0' && text[j] <= u'9'))) ++j;
    // A "%" followed only by such characters up to the end stays literal; the characters after it
    // are copied as ordinary text.
    if (j >= text.size()) {
      out += text[i];
      continue;
    }
    // When the arguments have run out, the placeholder simply vanishes from the output.
    if (next < args.size()) out += args[next++];
    i = j;
  }
  return out;
}

std::u16string NumberText(long long n) {
  std::string digits = std::to_string(n);
  // The decimal digits are ASCII, so each char widens to the same UTF-16 unit.
  return std::u16string(digits.begin(), digits.end());
}

#pragma once
// A window's list of messages: built-in (German) texts by name, translated
// through the current language. Names the built-in list lacks are never
// taken from a language file, so Msg() of an unknown name is empty.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/LangFile.h"

struct TMsgText {
  std::string_view Name;
  std::u16string_view Text;
};

class TsmlMsgLangRes {
public:
  // `section` is the owner's class name, the section of the language file.
  // The list must outlive the object (a static table).
  TsmlMsgLangRes(std::string_view section, std::span<const TMsgText> list);

  std::string_view Section() const { return section_; }
  std::span<const TMsgText> List() const { return list_; }

  // The text of `name` in the current language; the built-in text when the
  // language has none or a translation with other placeholders.
  std::u16string Msg(std::string_view name) const;
  // Msg(name) with each placeholder ("%s", "%d") replaced by the next
  // argument in order; placeholders without an argument are left out.
  std::u16string Format(std::string_view name, const std::vector<std::u16string>& args) const;
  // For a text about `count` things: the text "NAME_One" (when count is 1
  // and the list has it) or `name`, its placeholder filled with the count.
  std::u16string Count(std::string_view name, long long count) const;
  // The built-in text of `name`; empty when the list has no such name.
  std::u16string_view BuiltIn(std::string_view name) const;

  // Writes every built-in text the file lacks into it (the making of
  // language files).
  void AutoCreate(TLangFile& file, const TLangSwitches& switches) const;

  // Every message list of the program, for the making and checking of
  // language files.
  static std::vector<const TsmlMsgLangRes*> All();

private:
  std::string_view section_;
  std::span<const TMsgText> list_;
};

// `text` with each "%s"/"%d" (or other printf placeholder) replaced by the
// next argument (left out when the arguments ran out); "%%" becomes "%".
std::u16string FillPlaceholders(std::u16string_view text, const std::vector<std::u16string>& args);
std::u16string NumberText(long long n);

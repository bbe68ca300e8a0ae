/*
 * Checks a typed area name step by step, returning the first fault found, and makes a file name
 * from a tag.
 */
#include "msgbase/storage/NewAreaName.h"

#include <algorithm>
#include <string>

#include "msgbase/storage/AreaList.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/CharsetNames.h"

TAreaNameFault CheckNewAreaName(std::u16string_view name) {
  // An empty name also counts as Empty, since all_of holds when there are no characters.
  if (std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u' ' || c == u'\t'; }))
    return TAreaNameFault::Empty;
  if (std::any_of(name.begin(), name.end(), [](char16_t c) { return c < 32 || c == 127; }))
    return TAreaNameFault::ControlCharacter;
  const std::string bytes = EncodeCharset(name, meCP1252);
  // The name must come back unchanged from its stored bytes, so a character the encoding cannot
  // hold is caught here.
  if (TAreaList::ListName(bytes) != name) return TAreaNameFault::NotStorable;
  if (bytes.size() > MaxAreaNameBytes) return TAreaNameFault::TooLong;
  if (bytes == TAreaList::SeparatorName) return TAreaNameFault::SeparatorName;
  return TAreaNameFault::None;
}

std::string MakeFileName(std::string_view tag) {
  std::string name(tag);
  for (char& c : name)
    if (std::string_view("<>/\\:?*\"|").find(c) != std::string_view::npos) c = '.';
  return name;
}

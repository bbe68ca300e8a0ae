#pragma once
// Whether a text a person typed can name a new area: the area list stores
// names as Windows-1252 bytes in a record of at most 255, and a name is
// carried on one line (echo tags in packets), so control characters have no
// place in it. And the file name an area made from a tag gets.
#include <string>
#include <string_view>

enum class TAreaNameFault {
  None,
  Empty,             // nothing but blanks
  ControlCharacter,  // a character below 32 or DEL
  TooLong,           // more than the stored record holds
  NotStorable,       // a character Windows-1252 has not
  SeparatorName,     // the name that marks a separator entry
};

inline constexpr size_t MaxAreaNameBytes = 255;

TAreaNameFault CheckNewAreaName(std::u16string_view name);

// The file name an area tag gets: each of < > / \ : ? * " | becomes ".".
std::string MakeFileName(std::string_view tag);

#pragma once
// The quote prefix made of a name's initials: " " + the first character of
// each word (words are separated by characters up to code 32), at most
// five, + "> ". "Hans Mustermann" gives " HM> ", an empty name " > ". A
// character outside the basic plane (a surrogate pair) is taken whole.
#include <string>
#include <string_view>

inline constexpr size_t MaxQuoteInitials = 5;

std::u16string QuoteInitialsPrefix(std::u16string_view name);

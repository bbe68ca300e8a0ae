#pragma once
// Where the quote prefix of a line of the editor's text ends: an optional
// blank, at most four initials (no blank, control character or ">"), one or
// more ">", then a blank or the end of the line. " MB> text" starts its
// text in column 5, "MB>>text" and "ABCDE> text" are no quotes.
#include <cstddef>
#include <string_view>

// The column after the prefix (after its final blank), 0 for an unquoted line.
size_t QuotePrefixEnd(std::u16string_view line);

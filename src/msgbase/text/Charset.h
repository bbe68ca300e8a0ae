#pragma once
// Conversion between message bytes and UTF-16 text by the character set code
// a message carries (the codes and their CHRS names: CharsetNames.h), and the
// names people see for each code. Every function is pure and thread-safe.
#include <cstdint>
#include <string>
#include <string_view>

#include "msgbase/text/CharsetNames.h"

inline constexpr int CodePageUtf8 = 65001;

// Short name shown in lists: "-", "(Unsupported)", "IBMPC", ...; "?" for an
// unknown code.
std::u16string CharsetDisplayName(uint8_t code);
// Key of the language message that captions the code in selection lists
// ("Encoding_IBMPC", ...); empty for codes outside 2-13.
std::string CharsetCaptionKey(uint8_t code);
// The code page number: the Windows one (65001 for UTF-8), 437 for
// meUnspecified, meOther and unknown codes, and 895 for meKamenicky.
int CodePageOf(uint8_t code);

// Message bytes to text. UTF-8 that is not well formed yields U+FFFD.
std::u16string DecodeCharset(std::string_view bytes, uint8_t code);
// Message bytes decoded and case folded into `out` (its storage reused):
// the same text as FoldTextInto(DecodeCharset(bytes, code), out), made in
// one pass over a folded table for the single-byte character sets, since a
// search folds every message it reads.
void DecodeFoldedInto(std::string_view bytes, uint8_t code, std::u16string& out);
// Text to message bytes; a character the character set lacks becomes '?'.
std::string EncodeCharset(std::u16string_view text, uint8_t code);

/*
 * Finds the first character a character set cannot hold by round-tripping: a text that encodes and
 * decodes back unchanged fits.
 */
#include "msgbase/text/CharsetFit.h"

#include "msgbase/text/Charset.h"

namespace {
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
}  // namespace

std::optional<TUnfitCharacter> FirstUnfitCharacter(std::u16string_view text, uint8_t code) {
  // The whole text is round-tripped first, so a text that fits costs one pass instead of one per
  // character.
  if (DecodeCharset(EncodeCharset(text, code), code) == text) return std::nullopt;
  for (size_t i = 0; i < text.size();) {
    // A high surrogate with a unit after it is tested together with that unit as one character.
    size_t length = IsHighSurrogate(text[i]) && i + 1 < text.size() ? 2 : 1;
    std::u16string_view character = text.substr(i, length);
    if (DecodeCharset(EncodeCharset(character, code), code) != character)
      return TUnfitCharacter{i, std::u16string(character)};
    i += length;
  }
  return std::nullopt;
}

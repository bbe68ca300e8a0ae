#pragma once
// Whether a text can be stored in a character set without loss: a character
// the set lacks would be stored as '?', so the writer asks first and names
// the character to the user instead.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TUnfitCharacter {
  size_t Position = 0;       // index of its first UTF-16 unit in the text
  std::u16string Character;  // one character: one unit, or a surrogate pair
};

// The first character of `text` that character set `code` cannot hold;
// nullopt when every one fits.
std::optional<TUnfitCharacter> FirstUnfitCharacter(std::u16string_view text, uint8_t code);

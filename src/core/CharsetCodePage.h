#pragma once
// One single-byte code page: a fixed byte -> UTF-16 table and its reverse.
// An object never changes after construction; every operation is pure and may
// be used from any thread.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

class TSingleByteCodePage {
public:
  // The reverse is sorted by character and then by byte, so that of two
  // bytes with the same character the higher one is found last.
  constexpr TSingleByteCodePage(int codePage, const std::array<char16_t, 256>& toWide)
      : codePage_(codePage), toWide_(toWide) {
    for (int b = 0; b < 256; ++b)
      reverse_[b] = {toWide[b], static_cast<unsigned char>(b)};
    std::sort(reverse_.begin(), reverse_.end(), [](const TReverseEntry& x, const TReverseEntry& y) {
      return x.wide != y.wide ? x.wide < y.wide : x.byte < y.byte;
    });
  }

  int CodePage() const { return codePage_; }
  char16_t ToWide(unsigned char byte) const { return toWide_[byte]; }
  // The byte that decodes to `wide` (the highest of several); '?' when the
  // code page lacks the character.
  unsigned char FromWide(char16_t wide) const;

  std::u16string Decode(std::string_view bytes) const;
  // Every character the code page lacks, a surrogate pair included, becomes
  // one '?'.
  std::string Encode(std::u16string_view text) const;

private:
  struct TReverseEntry {
    char16_t wide = 0;
    unsigned char byte = 0;
  };

  int codePage_;
  std::array<char16_t, 256> toWide_;
  std::array<TReverseEntry, 256> reverse_{};
};

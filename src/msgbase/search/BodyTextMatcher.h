#pragma once
// The text criterion of a search, prepared for testing many message texts.
// Before a text is decoded, its stored bytes are scanned for the longest
// piece of the pattern that any match must contain as bytes in the text's
// character set (each character in one of the byte forms that decode to
// it); a text without that piece cannot match and is passed over undecoded.
// The others are tested by MatchesText, so the answer is always exactly
// MatchesText's, only sooner.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "msgbase/search/SearchRequest.h"

class TBodyTextMatcher {
public:
  explicit TBodyTextMatcher(TSearchString criterion);
  ~TBodyTextMatcher();

  // MatchesText(criterion, text, charset).
  bool Matches(std::string_view text, uint8_t charset);

private:
  // The scan of one character set: bit j of Masks[b] says byte b may stand
  // at byte j of the piece, which is Length bytes long (0: no piece). The
  // bytes allowed first and last are also given wider, as those b with
  // (b | Or) == Equal, a test that takes many bytes at once.
  struct TScan {
    std::array<uint32_t, 256> Masks{};
    size_t Length = 0;
    uint8_t FirstOr = 0, FirstEqual = 0, LastOr = 0, LastEqual = 0;
  };
  const TScan& ScanFor(uint8_t charset);
  static bool PieceAt(const TScan& scan, std::string_view text, size_t at);
  static bool ContainsPiece(const TScan& scan, std::string_view text);

  const TSearchString criterion_;
  const std::u16string pattern_;  // as the criterion compares it
  std::array<std::unique_ptr<TScan>, 256> scans_;
};

#include "msgbase/search/BodyTextMatcher.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "msgbase/text/Charset.h"
#include "msgbase/text/TextCase.h"

namespace {
// Bytes of the piece: one bit of the scan state each.
constexpr size_t MaxPiece = 32;

using TByteClass = std::bitset<256>;

// Characters the pattern is cut into words at, and the quotes of quoted
// words: a piece lies inside one word.
bool Separates(char16_t c) { return (c >= 1 && c <= 32) || c == u'"' || c == u'\''; }

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Case folding of every character of the basic plane, once per process:
// the characters that fold to one character, ordered by that fold, and
// which characters are part of a fold to several (sharp s folds to "ss").
struct TFoldTable {
  std::vector<std::pair<char16_t, char16_t>> Sources;  // (fold, character)
  std::vector<bool> InLonger = std::vector<bool>(0x10000);

  TFoldTable() {
    for (size_t u = 0; u < 0x10000; ++u) {
      const auto c = static_cast<char16_t>(u);
      if (IsSurrogate(c)) continue;
      const std::u16string folded = FoldText(std::u16string(1, c));
      if (folded.size() == 1) {
        Sources.emplace_back(folded[0], c);
      } else {
        for (const char16_t part : folded) InLonger[part] = true;
      }
    }
    std::sort(Sources.begin(), Sources.end());
  }
};

const TFoldTable& FoldTable() {
  static const TFoldTable table;
  return table;
}

// The byte classes every occurrence of `c` in the compared text comes from
// in UTF-8 (the encodings of the characters that fold to it, or of `c` with
// case); none when `c` can come about otherwise (a replacement for bad
// bytes, a part of a longer fold, a half of a surrogate pair) or its
// encodings differ in length.
std::vector<TByteClass> Utf8Forms(char16_t c, bool caseSensitive) {
  if (IsSurrogate(c) || c == 0xFFFD) return {};
  std::vector<char16_t> sources;
  if (caseSensitive) {
    sources.push_back(c);
  } else {
    const TFoldTable& table = FoldTable();
    if (table.InLonger[c]) return {};
    const auto first = std::lower_bound(table.Sources.begin(), table.Sources.end(), std::pair<char16_t, char16_t>(c, 0));
    for (auto it = first; it != table.Sources.end() && it->first == c; ++it) sources.push_back(it->second);
  }
  std::vector<TByteClass> classes;
  for (const char16_t source : sources) {
    const std::string bytes = EncodeCharset(std::u16string(1, source), meUTF8);
    if (classes.empty()) classes.resize(bytes.size());
    if (bytes.size() != classes.size()) return {};
    for (size_t i = 0; i < bytes.size(); ++i) classes[i].set(static_cast<unsigned char>(bytes[i]));
  }
  return classes;
}

// What each byte alone gives in a single-byte character set, as the
// criterion compares it.
using TByteTexts = std::array<std::u16string, 256>;

TByteTexts ByteTexts(uint8_t charset, bool caseSensitive) {
  TByteTexts texts;
  for (size_t b = 0; b < texts.size(); ++b) {
    const std::string byte(1, static_cast<char>(b));
    if (caseSensitive)
      texts[b] = DecodeCharset(byte, charset);
    else
      DecodeFoldedInto(byte, charset, texts[b]);
  }
  return texts;
}

// The one byte class of `c` in a single-byte character set: the bytes that
// give it alone; none when some byte gives it among others.
std::vector<TByteClass> SingleByteForms(char16_t c, const TByteTexts& texts) {
  TByteClass bytes;
  for (size_t b = 0; b < texts.size(); ++b) {
    if (texts[b].size() != 1 && texts[b].find(c) != std::u16string::npos) return {};
    if (texts[b].size() == 1 && texts[b][0] == c) bytes.set(b);
  }
  return {bytes};
}

// The bytes of `bytes` as (b | Or) == Equal: one b's bits and those in
// which any other differs from it. Without bytes, only NUL, which no text holds.
std::pair<uint8_t, uint8_t> WideTest(const TByteClass& bytes) {
  int first = -1;
  uint8_t differ = 0;
  for (int b = 0; b < 256; ++b) {
    if (!bytes[static_cast<size_t>(b)]) continue;
    if (first < 0) first = b;
    differ |= static_cast<uint8_t>(b ^ first);
  }
  if (first < 0) return {0, 0};
  return {differ, static_cast<uint8_t>(first | differ)};
}
}  // namespace

bool TBodyTextMatcher::PieceAt(const TScan& scan, std::string_view text, size_t at) {
  for (size_t j = 0; j < scan.Length; ++j)
    if ((scan.Masks[static_cast<unsigned char>(text[at + j])] >> j & 1) == 0) return false;
  return true;
}

bool TBodyTextMatcher::ContainsPiece(const TScan& scan, std::string_view text) {
  size_t from = 0;
#if defined(__SSE2__)
  // Sixteen starts at a time: those whose first and last bytes pass the wide
  // tests are checked byte for byte.
  const size_t reach = scan.Length - 1;
  if (text.size() >= 16 + reach) {
    const __m128i firstOr = _mm_set1_epi8(static_cast<char>(scan.FirstOr));
    const __m128i firstEqual = _mm_set1_epi8(static_cast<char>(scan.FirstEqual));
    const __m128i lastOr = _mm_set1_epi8(static_cast<char>(scan.LastOr));
    const __m128i lastEqual = _mm_set1_epi8(static_cast<char>(scan.LastEqual));
    for (; from + 16 + reach <= text.size(); from += 16) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
      const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from + reach));
      const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(first, firstOr), firstEqual),
                                         _mm_cmpeq_epi8(_mm_or_si128(last, lastOr), lastEqual));
      for (auto starts = static_cast<unsigned>(_mm_movemask_epi8(both)); starts != 0; starts &= starts - 1)
        if (PieceAt(scan, text, from + static_cast<size_t>(std::countr_zero(starts)))) return true;
    }
  }
#endif
  // The starts left, one byte at a time: bit j of the state says the piece's
  // first j + 1 bytes end at the byte just read.
  const uint32_t last = uint32_t{1} << (scan.Length - 1);
  uint32_t state = 0;
  for (const char byte : text.substr(from)) {
    state = (state << 1 | 1) & scan.Masks[static_cast<unsigned char>(byte)];
    if (state & last) return true;
  }
  return false;
}

TBodyTextMatcher::TBodyTextMatcher(TSearchString criterion)
    : criterion_(std::move(criterion)),
      pattern_(criterion_.CaseSensitive ? criterion_.Text : FoldText(criterion_.Text)) {}

TBodyTextMatcher::~TBodyTextMatcher() = default;

const TBodyTextMatcher::TScan& TBodyTextMatcher::ScanFor(uint8_t charset) {
  std::unique_ptr<TScan>& scan = scans_[charset];
  if (scan) return *scan;
  const bool utf8 = charset == meUTF8;
  const TByteTexts texts = utf8 ? TByteTexts{} : ByteTexts(charset, criterion_.CaseSensitive);
  // The longest run of pattern characters whose byte forms are known.
  std::vector<TByteClass> piece, run;
  for (size_t i = 0; i <= pattern_.size(); ++i) {
    std::vector<TByteClass> forms;
    if (i < pattern_.size() && !Separates(pattern_[i]))
      forms = utf8 ? Utf8Forms(pattern_[i], criterion_.CaseSensitive) : SingleByteForms(pattern_[i], texts);
    if (forms.empty()) {
      if (run.size() > piece.size()) piece = run;
      run.clear();
    } else {
      run.insert(run.end(), forms.begin(), forms.end());
    }
  }
  if (piece.size() > MaxPiece) piece.resize(MaxPiece);
  scan = std::make_unique<TScan>();
  for (size_t j = 0; j < piece.size(); ++j)
    for (size_t b = 0; b < 256; ++b)
      if (piece[j][b]) scan->Masks[b] |= uint32_t{1} << j;
  scan->Length = piece.size();
  if (!piece.empty()) {
    std::tie(scan->FirstOr, scan->FirstEqual) = WideTest(piece.front());
    std::tie(scan->LastOr, scan->LastEqual) = WideTest(piece.back());
  }
  return *scan;
}

bool TBodyTextMatcher::Matches(std::string_view text, uint8_t charset) {
  const TScan& scan = ScanFor(charset);
  if (scan.Length != 0 && !ContainsPiece(scan, text)) return false;
  return MatchesText(criterion_, text, charset);
}

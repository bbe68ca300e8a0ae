// The text criterion prepared for many message texts: its scan of the
// stored bytes passes over texts without decoding them, so it must never
// pass over one that matches, in any character set, with or without case.
#include "msgbase/search/BodyTextMatcher.h"

#include <gtest/gtest.h>

#include <random>

#include "core/TextHelpers.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/TextCase.h"

namespace {
// The fields go in the order case flag, pattern, substring flag. By default the search ignores
// case and looks for a substring. With substring false, the whole text must equal the pattern.
TSearchString Criterion(std::u16string text, bool caseSensitive = false, bool substring = true) {
  return {caseSensitive, std::move(text), substring};
}
}  // namespace

TEST(BodyTextMatcher, FindsWhatTheDecodedTextHolds) {
  // Each case names what it shows. The cases cover folding that changes length, such as sharp s
  // against ss, and matches that begin or end halfway through a folded character. They also cover
  // bad bytes, quoted words, several words, and patterns longer than one scan step.
  struct Case {
    const char* what;
    TSearchString criterion;
    uint8_t charset;
    std::string bytes;  // as stored
    bool matches;
  } cases[] = {
      {"a word in any case", Criterion(u"Zeitreise"), meLatin1, "Eine ZEITREISE.", true},
      {"a word that is not there", Criterion(u"Zeitreise"), meLatin1, "Eine Zeitung, eine Reise.", false},
      {"with case only the exact form", Criterion(u"Zeitreise", true), meIBMPC, "eine zeitreise", false},
      {"with case the exact form", Criterion(u"Zeitreise", true), meIBMPC, "eine Zeitreise", true},
      {"Ü finds ü in Latin-1", Criterion(u"Übersicht"), meLatin1, "die \xFC" "bersicht", true},
      {"Ü finds ü in CP437", Criterion(u"Übersicht"), meIBMPC, "die \x81" "bersicht", true},
      {"Ü finds ü in UTF-8", Criterion(u"Übersicht"), meUTF8, "die \xC3\xBC" "bersicht", true},
      {"sharp s in the text equals ss", Criterion(u"STRASSE"), meLatin1, "Stra\xDF" "e", true},
      {"ss in the text equals sharp s", Criterion(u"Straße"), meIBMPC, "STRASSE", true},
      {"half of a sharp s ends a match", Criterion(u"gas"), meLatin1, "Ga\xDF" "e", true},
      {"half of a sharp s begins a match", Criterion(u"sa"), meCP850, "Gro\xE1" "artig", true},
      {"capital sharp s in UTF-8", Criterion(u"strasse"), meUTF8, "STRA\xE1\xBA\x9E" "E", true},
      {"dotted capital I in UTF-8 folds to i", Criterion(u"istanbul"), meUTF8, "\xC4\xB0STANBUL", true},
      {"long s in UTF-8 folds to s", Criterion(u"wachstum"), meUTF8, "Wach\xC5\xBFtum", true},
      {"Cyrillic in UTF-8", Criterion(u"ПРИВЕТ"), meUTF8, "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", true},
      {"Cyrillic in CP866", Criterion(u"привет"), meCP866, "\x8F\x90\x88\x82\x85\x92", true},
      {"Cyrillic in CP1251", Criterion(u"Привет"), meCP1251, "\xEF\xF0\xE8\xE2\xE5\xF2", true},
      {"a Cyrillic word not in UTF-8 mail", Criterion(u"пакет"), meUTF8, "\xD0\xBF\xD0\xB0\xD0\xBA", false},
      {"bad UTF-8 before the word", Criterion(u"zeitreise"), meUTF8, "\xE1ZEITREISE", true},
      {"bad UTF-8 inside the word", Criterion(u"zeitreise"), meUTF8, "ZEIT\xFFREISE", false},
      {"a replacement character in the pattern", Criterion(u"a\xFFFD" "b"), meUTF8, "a\xC3" "b", true},
      {"every word must occur", Criterion(u"zeit reise"), meCP1252, "die reise", false},
      {"every word occurs", Criterion(u"zeit reise"), meCP1252, "reise in der zeit", true},
      {"a quoted word keeps its blank", Criterion(u"\"zeit reise\""), meLatin2, "zeitreise", false},
      {"a quoted word found", Criterion(u"'zeit reise'"), meLatin2, "eine ZEIT REISE", true},
      {"an empty pattern matches any text", Criterion(u""), meKamenicky, "text", true},
      {"the whole text must equal the pattern", Criterion(u"zeitreise", false, false), meLatin1, "zeitreisen", false},
      {"the whole text equals the pattern", Criterion(u"zeitreise", false, false), meLatin1, "ZeitReise", true},
      {"a pattern longer than one scan", Criterion(u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnop"), meUTF8,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOQ", false},
      {"an unknown character set reads as CP437", Criterion(u"über"), 200, "\x81" "ber", true},
  };
  for (const Case& c : cases) {
    // Each case goes through both the prepared matcher and the plain MatchesText, so the two must
    // give the same expected answer.
    TBodyTextMatcher matcher(c.criterion);
    EXPECT_EQ(matcher.Matches(c.bytes, c.charset), c.matches) << c.what;
    EXPECT_EQ(MatchesText(c.criterion, c.bytes, c.charset), c.matches) << c.what;
  }
}

// Texts of letters that fold in every way the character sets allow, stored
// in every character set, against words cut from them with their case
// changed: the prepared criterion answers exactly as the plain one.
TEST(BodyTextMatcher, AgreesWithThePlainTestOnMixedTexts) {
  // The alphabet holds letters whose case forms differ in number or length: sharp s, dotted and
  // dotless I, long s and final sigma. It also has a blank and both quote marks, so random
  // patterns can hold several words or quoted phrases.
  const std::u16string alphabet = u"aAsSiIzZeEüÜßẞİıſkKпПёЁжЖσΣς \"'0?";
  // The fixed seed makes every run draw the same texts and patterns, so a failure can be repeated.
  std::mt19937 rng(2024);
  // pick(n) returns 0 to n-1. Every text has at least five characters, so no call ever passes
  // zero.
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  std::vector<std::u16string> texts;
  for (int t = 0; t < 60; ++t) {
    std::u16string text;
    // Text lengths run from 5 to 44 characters.
    for (size_t n = 5 + pick(40); n > 0; --n) text += alphabet[pick(alphabet.size())];
    texts.push_back(text);
  }
  for (int p = 0; p < 40; ++p) {
    const std::u16string& source = texts[pick(texts.size())];
    const size_t at = pick(source.size());
    // The word is 1 to 6 characters long, and substr cuts it short at the end of the source. Since
    // at is inside the source, the word is never empty.
    std::u16string word = source.substr(at, 1 + pick(6));
    for (char16_t& c : word)
      if (pick(2) == 0) c = UpperChar(c);
    for (const bool caseSensitive : {false, true}) {
      const TSearchString criterion = Criterion(word, caseSensitive);
      TBodyTextMatcher matcher(criterion);
      // Codes 0 to 14 include the unspecified and unsupported codes and one past the named sets.
      // Those are read as CP437.
      for (int code = 0; code <= 14; ++code) {
        const auto charset = static_cast<uint8_t>(code);
        for (const std::u16string& text : texts) {
          // Characters a set lacks are encoded as question marks, which are also in the alphabet.
          // This does not matter, because both matchers read the same bytes.
          std::string bytes = EncodeCharset(text, charset);
          // About one text in eight gets one byte from 0x80 to 0xFF inserted at any position,
          // including the end. This often breaks UTF-8 and shifts multibyte characters, which
          // tests how the scan handles bytes it cannot place.
          if (pick(8) == 0) bytes.insert(pick(bytes.size() + 1), 1, static_cast<char>(0x80 + pick(128)));
          // On the first disagreement the test stops and prints the decoded text that was
          // compared.
          ASSERT_EQ(matcher.Matches(bytes, charset), MatchesText(criterion, bytes, charset))
              << "pattern " << Utf16ToUtf8(word) << " case " << caseSensitive << " charset " << code << " text "
              << Utf16ToUtf8(DecodeCharset(bytes, charset));
        }
      }
    }
  }
}

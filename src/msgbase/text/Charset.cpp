/*
 * Maps each character set code to a row of a table (code page, display name, caption key) by
 * position, and converts between message bytes and UTF-16. UTF-8 goes through the UTF-8 helpers,
 * while every other code goes through a single-byte code page table found by its code page number,
 * with Kamenicky taking a table of its own. DecodeFoldedInto keeps a folded byte table per thread
 * so that a search decodes and folds in one pass.
 */
#include "msgbase/text/Charset.h"

#include <array>

#include "core/CharsetTables.h"
#include "core/TextHelpers.h"
#include "msgbase/text/TextCase.h"

namespace {

struct TCharsetInfo {
  int codePage;
  std::u16string_view displayName;
  std::string_view captionKey;
};

// Indexed by the code itself, so row order must follow TFidoMessageEncoding: row 5 is meUTF8 and
// row 6 is meKamenicky, and rows 0 and 1 have no caption key.
constexpr std::array<TCharsetInfo, 14> Charsets{{
    {437, u"-", ""},
    {437, u"(Unsupported)", ""},
    {437, u"IBMPC", "Encoding_IBMPC"},
    {28591, u"Latin-1", "Encoding_Latin1"},
    {866, u"CP866", "Encoding_CP866"},
    {CodePageUtf8, u"UTF-8", "Encoding_UTF8"},
    {895, u"CP895", "Encoding_Kamenicky"},
    {850, u"CP850", "Encoding_CP850"},
    {28592, u"Latin-2", "Encoding_Latin2"},
    {852, u"CP852", "Encoding_CP852"},
    {1250, u"CP1250", "Encoding_CP1250"},
    {1251, u"CP1251", "Encoding_CP1251"},
    {1252, u"CP1252", "Encoding_CP1252"},
    {10000, u"CP10000", "Encoding_CP10000"},
}};

// The table of every code but meUTF8; unknown codes read as code page 437.
const TSingleByteCodePage& SingleByteCodePageOf(uint8_t code) {
  // Kamenicky takes its own table rather than the one looked up by code page 895.
  if (code == meKamenicky)
    return KamenickyCodePage();
  // The result is dereferenced unchecked, so the lookup must yield a table for every code page
  // CodePageOf returns; meUTF8 must not reach here.
  return *FindSingleByteCodePage(CodePageOf(code));
}

}  // namespace

std::u16string CharsetDisplayName(uint8_t code) {
  return std::u16string(code < Charsets.size() ? Charsets[code].displayName : u"?");
}

std::string CharsetCaptionKey(uint8_t code) {
  return std::string(code < Charsets.size() ? Charsets[code].captionKey : "");
}

int CodePageOf(uint8_t code) { return code < Charsets.size() ? Charsets[code].codePage : 437; }

std::u16string DecodeCharset(std::string_view bytes, uint8_t code) {
  if (code == meUTF8)
    return Utf8ToUtf16(bytes);
  return SingleByteCodePageOf(code).Decode(bytes);
}

void DecodeFoldedInto(std::string_view bytes, uint8_t code, std::u16string& out) {
  if (code == meUTF8) {
    FoldTextInto(Utf8ToUtf16(bytes), out);
    return;
  }
  // Each byte's folded character, made again only when the character set
  // changes (an area's messages mostly share one). A sharp s folds to two
  // characters and is marked by a character no table decodes to.
  constexpr char16_t SharpS = 0xFFFF;
  // Because this is thread_local, concurrent searches each keep their own table; tableCode starts
  // at -1, which matches no code, so the first call always builds the table.
  thread_local std::array<char16_t, 256> folded{};
  thread_local int tableCode = -1;
  if (tableCode != code) {
    const TSingleByteCodePage& page = SingleByteCodePageOf(code);
    for (int b = 0; b < 256; ++b) {
      const char16_t c = page.ToWide(static_cast<unsigned char>(b));
      folded[static_cast<size_t>(b)] = c == 0xDF || c == 0x1E9E ? SharpS : FoldChar(c);
    }
    tableCode = code;
  }
  // Sized to the byte count first, and each sharp s grows it by one: 3 bytes with one sharp s give
  // 4 units, and the final resize trims to n.
  out.resize(bytes.size());
  size_t n = 0;
  for (const char byte : bytes) {
    const char16_t c = folded[static_cast<unsigned char>(byte)];
    if (c != SharpS) {
      out[n++] = c;
      continue;
    }
    out.resize(out.size() + 1);
    out[n++] = u's';
    out[n++] = u's';
  }
  out.resize(n);
}

std::string EncodeCharset(std::u16string_view text, uint8_t code) {
  if (code == meUTF8)
    return Utf16ToUtf8(text);
  return SingleByteCodePageOf(code).Encode(text);
}

#pragma once
// Text helpers shared by the message model, the packet reader, the tosser and
// the windows. Single-byte texts are std::string of raw bytes; wide texts are
// UTF-16 std::u16string. A blank is a character with a code from 1 to 32.
// Positions are 1-based; 0 means "not found".
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view OriginPrefix = " * Origin: ";
inline constexpr std::string_view TearPrefix = "--- ";
inline constexpr std::string_view SeenByPrefix = "SEEN-BY: ";
inline constexpr std::string_view AreaPrefix = "AREA:";
inline constexpr std::string_view ToPrefix = "TO: ";

size_t RPos(std::string_view sub, std::string_view s);
std::string ReplaceChar(std::string_view s, char a, char b);
bool StartsWith(std::string_view prefix, std::string_view s);
bool StartsWith(std::string_view prefix, const char* zeroTerminated);
std::vector<std::string> SplitCommaList(std::string_view s);
std::string IncludeBackslash(std::string_view s);
std::string Abbreviate(std::string_view s, size_t n);
std::u16string Abbreviate(std::u16string_view s, size_t n);
bool ReplaceFirst(std::string& s, std::string_view find, std::string_view repl);
bool ReplaceFirst(std::u16string& s, std::u16string_view find, std::u16string_view repl);
std::u16string ReplaceAll(std::u16string_view s, std::u16string_view find, std::u16string_view repl);
std::string FirstLine(const char* p);
const char* NextLine(const char* p);
// Code page 437 <-> Windows-1252, character for character (tables in
// core/CodePages.h); a character the target page lacks becomes '?'.
std::string OemToAnsiStr(std::string_view s);  // code page 437 to Windows-1252
std::string AnsiToOemStr(std::string_view s);  // Windows-1252 to code page 437
void SkipBlanks(const char*& p);
void SkipBlanks(const char16_t*& p);
void SkipWord(const char*& p);
void SkipWord(const char16_t*& p);
// Word-wrap cut: moves the words that fit in `width` from `s` into `head`;
// a word longer than `width` is cut hard (at least one character is taken).
void CutAtWord(std::string& s, size_t width, std::string& head);
void CutAtWord(std::u16string& s, size_t width, std::u16string& head);
std::u16string FirstWord(std::u16string_view s);
void ExtractWord(std::string& s, std::string& w);
// Like ExtractWord, but a word opened by '"' or DEL runs to the same
// character again (or to the end); the quotes are removed. Any line length.
void ExtractParam(std::string& s, std::string& w);
// `n` < 0: no limit.
size_t PosCharN(char c, const char* p, long n);
// `from` is 1-based; 0 or beyond the end finds nothing.
size_t WPosEx(std::u16string_view sub, std::u16string_view s, size_t from);
std::string TrimRightCtl(std::string_view s);
std::string TrimLeftCtl(std::string_view s);
// Message texts end at their first NUL or at the end of the view.
std::string GetKludge(std::string_view text, std::string_view name, std::string_view def);
std::string GetOriginLine(std::string_view text);

// UTF-8 <-> UTF-16 for paths and people's texts; malformed UTF-8 and lone
// surrogates become U+FFFD.
// The value of a hexadecimal digit of either case; -1 for any other byte.
int HexDigitValue(char c);
// `s` with the ASCII letters in lower case; other bytes stay as they are.
std::string AsciiLower(std::string s);

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

/*
 * Converts between a key tree and regedit's text format. Writing always produces a REGEDIT4 file
 * rooted at HKEY_CURRENT_USER plus the root path, listing each key's values before its child keys.
 * Reading decodes an optional UTF-16LE file to UTF-8 and parses it line by line into a flat list
 * of changes relative to the root: open key, delete key, set value and delete value. Any key
 * outside the root is refused. ApplyRegChanges replays that list onto a tree, each value going to
 * the most recently opened key.
 */
#include "core/RegFile.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/CodePages.h"
#include "core/TextHelpers.h"
#include "core/WinRegistry.h"

namespace {

constexpr std::string_view Crlf = "\r\n";
constexpr std::string_view HiveName = "HKEY_CURRENT_USER";
constexpr std::string_view HiveShortName = "HKCU";
constexpr std::string_view Regedit4Header = "REGEDIT4";
constexpr std::string_view Regedit5Header = "Windows Registry Editor Version 5.00";
// The registry's own limits; a deeper or longer key path is not a registry file.
constexpr size_t MaxKeyDepth = 512;
constexpr size_t MaxKeyNameLength = 255;
// The registry's type numbers for REG_SZ and REG_EXPAND_SZ as they appear in "hex(n):".
constexpr int RegSz = 1;
constexpr int RegExpandSz = 2;

// ---- Writing ----

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    // Only backslash and quote are escaped; AppendValue sends texts holding CR, LF or NUL to the
    // hex form instead.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// Bytes as regedit writes them: "xx," pairs, a line broken with a trailing
// backslash once it passes 76 columns, continuation lines indented by two.
void AppendHex(std::string& out, size_t lineStart, const uint8_t* data, size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < size; ++i) {
    // Two lowercase digits per byte, high nibble first: 0xA5 gives "a5".
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0x0F];
    // No comma and no line break follow the last byte.
    if (i + 1 == size) break;
    out += ',';
    // The first line is measured from the start of the value's line, name included; each later
    // line is measured from its break, so its two-space indent counts.
    if (out.size() - lineStart > 76) {
      out += '\\';
      out += Crlf;
      lineStart = out.size();
      out += "  ";
    }
  }
}

bool NeedsHexForm(std::string_view text) {
  // The explicit length 3 keeps the NUL in the search set; the literal alone would end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

void AppendValue(std::string& out, const std::string& name, const TRegValue& value) {
  size_t lineStart = out.size();
  if (name.empty())
    out += '@';
  else
    AppendQuoted(out, name);
  out += '=';
  switch (value.Kind) {
    case TRegValueKind::String:
      if (NeedsHexForm(value.Text)) {
        out += "hex(1):";
        // The text bytes plus a terminating zero, as REG_SZ data is stored: "a\rb" becomes
        // hex(1):61,0d,62,00.
        std::vector<uint8_t> bytes(value.Text.begin(), value.Text.end());
        bytes.push_back(0);
        AppendHex(out, lineStart, bytes.data(), bytes.size());
      } else {
        AppendQuoted(out, value.Text);
      }
      break;
    case TRegValueKind::Integer: {
      char buf[16];
      // The number is written as its unsigned 32-bit pattern in eight digits, so -1 becomes
      // dword:ffffffff.
      std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<uint32_t>(value.Number));
      out += buf;
      break;
    }
    case TRegValueKind::Binary:
      out += "hex:";
      AppendHex(out, lineStart, value.Data.data(), value.Data.size());
      break;
  }
  out += Crlf;
}

void AppendKey(std::string& out, const TRegKey& key, const std::string& path) {
  out += '[';
  out += path;
  out += ']';
  out += Crlf;
  // Values come first and a blank line closes each key's block; the order within follows what
  // Values() and Children() return.
  for (const auto& [name, value] : key.Values()) AppendValue(out, name, value);
  out += Crlf;
  // A child's full path is its parent's path, a backslash and its name.
  for (const auto& [name, child] : key.Children()) AppendKey(out, *child, path + '\\' + name);
}

// ---- Texts of UTF-16 exports ----

// The Windows-1252 form of `text`, or nullopt when a character has none.
std::optional<std::string> Cp1252FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  // Windows-1252 agrees with Latin-1 except at 0x80..0x9F, so only those 32 table entries are
  // searched and the other ranges are copied as they are.
  auto high = Cp1252Unicode.begin() + 0x80;
  for (char16_t u : text) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out += static_cast<char>(u);
      continue;
    }
    auto it = std::find(high, high + 0x20, u);
    // A character found in neither place, such as any Cyrillic letter, makes the whole conversion
    // fail.
    if (it == high + 0x20) return std::nullopt;
    // The byte is the table index at which the character was found.
    out += static_cast<char>(it - Cp1252Unicode.begin());
  }
  return out;
}

// A text of a version 5 export: a single-byte text when Windows-1252 holds
// every character, else the store's wide text (UTF-16LE binary), so that
// no character is ever replaced.
TRegValue TextValue(std::u16string_view text) {
  TRegValue value;
  if (std::optional<std::string> single = Cp1252FromUtf16(text)) {
    value.Kind = TRegValueKind::String;
    value.Text = std::move(*single);
  } else {
    value.Kind = TRegValueKind::Binary;
    value.Data = WideToBytes(text);
  }
  return value;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Index of the first surrogate that is not part of a pair, or npos.
size_t FindLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // A high surrogate directly followed by a low one is a valid pair, and both are skipped.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
      ++i;
    else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
      return i;
  }
  return std::u16string_view::npos;
}

// ---- Reading ----

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

// 1 to `maxDigits` hexadecimal digits and nothing else; -1 otherwise.
int64_t ParseHexNumber(std::string_view s, size_t maxDigits) {
  // The length is checked before the digits, so "000000001" fails as a dword even though its value
  // fits.
  if (s.empty() || s.size() > maxDigits) return -1;
  int64_t n = 0;
  for (char c : s) {
    int d = HexDigitValue(c);
    if (d < 0) return -1;
    // With at most 8 digits, n stays below 2^32 and well inside int64_t.
    n = n * 16 + d;
  }
  return n;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && RegNameEqual(s.substr(0, prefix.size()), prefix);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    // Lines are split at LF and a trailing CR is removed, so CRLF and LF files read alike; a lone
    // CR stays inside its line.
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A final line ending adds no empty line, because the loop stops once start reaches the end.
    start = end + 1;
  }
  return lines;
}

// The text a file is parsed from. A file that starts with the UTF-16LE byte
// order mark is converted to UTF-8 (an odd last byte is ignored); its texts
// and names are UTF-8 then. A surrogate without its partner cannot be
// converted: the line it stands on is remembered and refused.
struct TSourceText {
  std::string Text;
  bool Utf8 = false;
  size_t BrokenLine = std::string_view::npos;  // 0-based
};

TSourceText DecodeFile(std::string_view bytes) {
  TSourceText source;
  // Without the FF FE mark the bytes are taken unchanged, as single-byte text.
  if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != 0xFF || static_cast<uint8_t>(bytes[1]) != 0xFE) {
    source.Text = bytes;
    return source;
  }
  std::u16string units = WideFromBytes(std::vector<uint8_t>(bytes.begin() + 2, bytes.end()));
  size_t lone = FindLoneSurrogate(units);
  if (lone != std::u16string::npos)
    source.BrokenLine = static_cast<size_t>(std::count(units.begin(), units.begin() + lone, u'\n'));
  source.Text = Utf16ToUtf8(units);
  source.Utf8 = true;
  return source;
}

class TRegParser {
public:
  // lines_ holds views into source.Text, so the source must outlive the parser; ParseRegText keeps
  // it as a local for the whole run.
  TRegParser(const TSourceText& source, std::string_view rootPath, std::string_view sourceName)
      : lines_(SplitLines(source.Text)),
        utf8_(source.Utf8),
        brokenLine_(source.BrokenLine),
        rootPath_(rootPath),
        rootParts_(SplitKeyPath(rootPath)),
        sourceName_(sourceName) {}

  std::vector<TRegChange> Run() {
    ReadHeader();
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      CheckEncoding();
      std::string_view line = Trim(lines_[index_]);
      // Blank lines and lines starting with ";" are comments.
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[')
        ReadKeyLine(line);
      else if (line.front() == '"' || line.front() == '@')
        ReadValueLine(line);
      else
        Fail("neither a key nor a value");
    }
    return std::move(changes_);
  }

private:
  // None means no key yet, so a value is an error. Ignored follows a key deletion, whose values
  // are parsed but dropped. Open sends values to the last opened key.
  enum class TKeyState { None, Ignored, Open };

  [[noreturn]] void Fail(const std::string& what) const {
    // Error positions are 1-based line numbers.
    throw ERegistryFormat(sourceName_, static_cast<int>(index_ + 1), what);
  }

  void CheckEncoding() const {
    // Every line the parser reads passes through here, so a broken UTF-16 line fails only when it
    // is reached.
    if (index_ == brokenLine_) Fail("broken UTF-16 (a surrogate without its partner)");
  }

  void ReadHeader() {
    index_ = 0;
    CheckEncoding();
    // An empty file has no header line and fails like a wrong header.
    std::string_view first = lines_.empty() ? std::string_view() : Trim(lines_[0]);
    // wide_ follows the header and not the byte order mark; it only decides whether hex(1) and
    // hex(2) data are read as UTF-16LE.
    if (first == Regedit4Header)
      wide_ = false;
    else if (first == Regedit5Header)
      wide_ = true;
    else
      Fail("not a registry file (expected REGEDIT4 or Windows Registry Editor Version 5.00)");
  }

  // A key or value name as the store keeps it: single bytes, Windows-1252
  // for the names of UTF-16 files.
  std::string StoredName(std::string_view name) const {
    if (!utf8_) return std::string(name);
    // A name from a UTF-16 file is converted back to single bytes, and a name the store cannot
    // hold is refused rather than altered.
    std::optional<std::string> single = Cp1252FromUtf16(Utf8ToUtf16(name));
    if (!single) Fail("a name with characters outside Windows-1252");
    return std::move(*single);
  }

  // Only the root and the keys below it may be named, with or without the
  // hive; anything else (no key, the hive alone, an ancestor of the root,
  // another program's key) could reach beyond the configuration.
  void ReadKeyLine(std::string_view line) {
    // Trim already removed trailing blanks, so the bracket must be the last character.
    if (line.back() != ']') Fail("key without closing bracket");
    std::string inner = StoredName(line.substr(1, line.size() - 2));
    // A "-" right after the opening bracket makes the line a key deletion.
    bool remove = !inner.empty() && inner.front() == '-';
    if (remove) inner.erase(0, 1);
    std::vector<std::string> parts = SplitKeyPath(inner);
    // Depth and name length are checked before the optional hive part is removed.
    if (parts.size() > MaxKeyDepth) Fail("key path too deep");
    for (const auto& part : parts)
      if (part.size() > MaxKeyNameLength) Fail("key name too long");
    // The hive is optional and may be written in full or as HKCU, in any case.
    if (!parts.empty() && (RegNameEqual(parts[0], HiveName) || RegNameEqual(parts[0], HiveShortName)))
      parts.erase(parts.begin());
    // The root's parts must begin the key's parts, compared without case. With root Software\X,
    // [HKCU\Software\X\Areas] gives the path {Areas}, while [HKCU\Software] fails.
    bool underRoot = parts.size() >= rootParts_.size() &&
                     std::equal(rootParts_.begin(), rootParts_.end(), parts.begin(),
                                [](const std::string& a, const std::string& b) { return RegNameEqual(a, b); });
    if (!underRoot)
      Fail("not a key of this program (expected " + std::string(HiveName) + "\\" + rootPath_ + " or a key below it)");
    TRegChange change;
    change.Op = remove ? TRegChange::TOp::DeleteKey : TRegChange::TOp::OpenKey;
    // The path is stored relative to the root, so the root itself gives an empty path.
    change.Path.assign(parts.begin() + static_cast<std::ptrdiff_t>(rootParts_.size()), parts.end());
    changes_.push_back(std::move(change));
    // After a key deletion the following values are still parsed, so their errors are reported,
    // but they are not kept.
    state_ = remove ? TKeyState::Ignored : TKeyState::Open;
  }

  void ReadValueLine(std::string_view line) {
    if (state_ == TKeyState::None) Fail("value before any key");
    size_t pos = 0;
    TRegChange change;
    // "@" names the key's default value, which is stored under the empty name.
    if (line.front() == '@')
      pos = 1;
    else
      change.Name = StoredName(ReadQuoted(line, pos));
    std::string_view rest = TrimLeft(line.substr(pos));
    if (rest.empty() || rest.front() != '=') Fail("expected = after the value name");
    rest = TrimLeft(rest.substr(1));

    // "=-" deletes the value.
    if (rest == "-") {
      change.Op = TRegChange::TOp::DeleteValue;
    } else {
      change.Op = TRegChange::TOp::SetValue;
      change.Value = ReadData(rest);
    }
    // Values under a deleted key are dropped only after full parsing, so a malformed one still
    // stops the import.
    if (state_ == TKeyState::Open) changes_.push_back(std::move(change));
  }

  TRegValue ReadData(std::string_view rest) {
    TRegValue value;
    if (!rest.empty() && rest.front() == '"') {
      size_t pos = 0;
      std::string text = ReadQuoted(rest, pos);
      // Nothing may follow the closing quote, not even a ";" comment.
      if (pos != rest.size()) Fail("text after the closing quote");
      // Quoted texts from UTF-16 files go through TextValue and become UTF-16LE binary when
      // Windows-1252 cannot hold them.
      if (utf8_) return TextValue(Utf8ToUtf16(text));
      value.Kind = TRegValueKind::String;
      value.Text = std::move(text);
      return value;
    }
    if (StartsWithNoCase(rest, "dword:")) {
      int64_t n = ParseHexNumber(rest.substr(6), 8);
      if (n < 0) Fail("bad dword (expected 1 to 8 hexadecimal digits)");
      value.Kind = TRegValueKind::Integer;
      // The value is kept as its 32-bit pattern, so dword:ffffffff reads back as -1, the way
      // AppendValue writes it.
      value.Number = static_cast<int32_t>(static_cast<uint32_t>(n));
      return value;
    }
    if (!StartsWithNoCase(rest, "hex")) Fail("unknown value type");
    rest.remove_prefix(3);
    // Plain "hex:" means REG_BINARY, type 3.
    int64_t type = 3;
    if (!rest.empty() && rest.front() == '(') {
      size_t close = rest.find(')');
      if (close == std::string_view::npos) Fail("bad hex type");
      type = ParseHexNumber(rest.substr(1, close - 1), 8);
      if (type < 0) Fail("bad hex type");
      rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest.front() != ':') Fail("expected : after hex");
    std::vector<uint8_t> bytes = ReadHexBytes(rest.substr(1));
    // Any other type number is kept as raw bytes under Binary, and the number itself is not
    // stored.
    if (type == RegSz || type == RegExpandSz) return TextFromStringBytes(bytes);
    value.Kind = TRegValueKind::Binary;
    value.Data = std::move(bytes);
    return value;
  }

  // The bytes of a REG_SZ or REG_EXPAND_SZ: UTF-16LE in version 5 files,
  // single bytes in REGEDIT4; one trailing terminator is dropped.
  TRegValue TextFromStringBytes(const std::vector<uint8_t>& bytes) const {
    if (wide_) {
      std::u16string units = WideFromBytes(bytes);
      // Only one trailing zero unit is dropped; embedded zeros or a second trailing zero stay in
      // the text.
      if (!units.empty() && units.back() == 0) units.pop_back();
      return TextValue(units);
    }
    TRegValue value;
    value.Kind = TRegValueKind::String;
    value.Text.assign(bytes.begin(), bytes.end());
    if (!value.Text.empty() && value.Text.back() == '\0') value.Text.pop_back();
    return value;
  }

  // A quoted text starting at line[pos]; leaves pos after the closing quote.
  std::string ReadQuoted(std::string_view line, size_t& pos) const {
    std::string text;
    ++pos;
    while (pos < line.size()) {
      char c = line[pos++];
      if (c == '"') return text;
      if (c == '\\') {
        // A backslash at the very end leaves the loop, so the text fails as unterminated.
        if (pos == line.size()) break;
        c = line[pos++];
        // Only a doubled backslash and a backslash before a quote are escapes, the two forms
        // AppendQuoted writes.
        if (c != '\\' && c != '"') Fail("unknown escape in a quoted text");
      }
      text += c;
    }
    Fail("unterminated quoted text");
  }

  // Comma-separated byte pairs; a trailing backslash continues the list on
  // the next line.
  std::vector<uint8_t> ReadHexBytes(std::string_view segment) {
    std::vector<uint8_t> bytes;
    for (;;) {
      segment = Trim(segment);
      // A trailing backslash marks a continuation and is cut off before the bytes are split.
      bool more = !segment.empty() && segment.back() == '\\';
      if (more) segment = TrimRight(segment.substr(0, segment.size() - 1));
      size_t start = 0;
      while (!segment.empty()) {
        size_t comma = segment.find(',', start);
        bool last = comma == std::string_view::npos;
        std::string_view token = Trim(segment.substr(start, last ? std::string_view::npos : comma - start));
        if (token.empty()) {
          // An empty token is allowed only after a final comma before a continuation, as in
          // "aa,bb,\"; "aa,,bb" or "aa," on the last line fails.
          if (!(last && more && start > 0)) Fail("bad hex byte list");
        } else {
          int64_t b = ParseHexNumber(token, 2);
          if (b < 0) Fail("bad hex byte");
          bytes.push_back(static_cast<uint8_t>(b));
        }
        if (last) break;
        start = comma + 1;
      }
      if (!more) return bytes;
      // A continuation on the file's last line is an error and does not end the value empty.
      if (index_ + 1 >= lines_.size()) Fail("hex value continues past the end of the file");
      // index_ now points at the continuation line, so Run resumes after it; the Trim at the
      // loop's top removes its indent.
      segment = lines_[++index_];
      CheckEncoding();
    }
  }

  std::vector<std::string_view> lines_;
  bool utf8_;
  size_t brokenLine_;
  std::string rootPath_;
  std::vector<std::string> rootParts_;
  std::string sourceName_;
  std::vector<TRegChange> changes_;
  size_t index_ = 0;
  bool wide_ = false;
  TKeyState state_ = TKeyState::None;
};

}  // namespace

std::string FormatRegText(const TRegKey& root, std::string_view rootPath) {
  // Exports always carry the REGEDIT4 header, so texts are single bytes and names are written as
  // stored.
  std::string out(Regedit4Header);
  out += Crlf;
  out += Crlf;
  // Key paths are written with the full hive name, never HKCU.
  std::string path(HiveName);
  for (const auto& part : SplitKeyPath(rootPath)) path += '\\' + part;
  AppendKey(out, root, path);
  return out;
}

std::vector<TRegChange> ParseRegText(std::string_view bytes, std::string_view rootPath, std::string_view sourceName) {
  // source must stay alive for the parser's run, because the parser's lines point into its text.
  const TSourceText source = DecodeFile(bytes);
  return TRegParser(source, rootPath, sourceName).Run();
}

void ApplyRegChanges(TRegKey& root, const std::vector<TRegChange>& changes) {
  // Values with no open key, before any OpenKey or after a DeleteKey, are skipped; ParseRegText
  // never produces them.
  TRegKey* current = nullptr;
  for (const auto& change : changes) {
    switch (change.Op) {
      case TRegChange::TOp::DeleteKey:
        root.Remove(change.Path);
        // The removed key may be the current one, so the target is cleared until the next OpenKey.
        current = nullptr;
        break;
      case TRegChange::TOp::OpenKey:
        // The returned reference becomes the target of the values that follow.
        current = &root.Ensure(change.Path);
        break;
      case TRegChange::TOp::SetValue:
        if (current) current->SetValue(change.Name, change.Value);
        break;
      case TRegChange::TOp::DeleteValue:
        if (current) current->RemoveValue(change.Name);
        break;
    }
  }
}

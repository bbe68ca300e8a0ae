/*
 * Loads a whole text file into memory and splits it into decoded lines. A missing, unreadable or
 * oversized file gives nullopt instead of lines.
 */
#include "automation/TextFile.h"

#include <fstream>
#include <iterator>

#include "core/TextHelpers.h"
#include "msgbase/text/Charset.h"

std::optional<std::vector<std::u16string>> ReadTextLines(const std::filesystem::path& file, uint8_t charset) {
  std::error_code ec;
  // The error_code overload reports a missing file instead of throwing. The size is checked before
  // any byte is read.
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > MaxTextFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading to the end always sets eof, so only bad(), a real read failure, rejects the file.
  if (in.bad()) return std::nullopt;
  std::vector<std::u16string> lines;
  size_t start = 0;
  // A final line end adds no empty line: "a\nb\n" gives two lines, "a\n\nb" gives three, and an
  // empty file gives an empty list, not nullopt.
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    // Only one CR directly before the LF is dropped, so a lone CR inside a line stays.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(charset == 0 ? Utf8ToUtf16(line) : DecodeCharset(line, charset));
    start = end + 1;
  }
  return lines;
}

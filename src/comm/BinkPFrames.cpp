/*
 * Encodes and decodes BinkP frames and the text in their arguments. The parser keeps the fed bytes
 * in one buffer and hands out views into it. It drops consumed bytes only on a call that returns
 * nothing. Escaping, word splitting and strict numbers serve the file commands, and two functions
 * move file times between local wall-clock dates and UTC seconds.
 */
#include "comm/BinkPFrames.h"

#include <charconv>
#include <ctime>

#include "core/TextHelpers.h"

std::string BinkPCommandName(int number) {
  static const char* const names[] = {"M_NUL", "M_ADR", "M_PWD", "M_FILE", "M_OK",  "M_EOB",
                                      "M_GOT", "M_ERR", "M_BSY", "M_GET",  "M_SKIP"};
  // A number outside the table comes back as "#" and its decimal value; 12 gives "#12".
  if (number >= 0 && number <= static_cast<int>(TBinkPCommand::M_SKIP)) return names[number];
  return "#" + std::to_string(number);
}

namespace {

void PutHeader(char* out, size_t length, bool command) {
  // The two header bytes are big-endian. A command with a 5-byte body gives 0x80 0x05. A length
  // above 32767 would reach the command bit.
  const unsigned value = static_cast<unsigned>(length) | (command ? 0x8000u : 0u);
  out[0] = static_cast<char>(value >> 8);
  out[1] = static_cast<char>(value & 0xff);
}

std::string Header(size_t length, bool command) {
  std::string header(2, '\0');
  PutHeader(header.data(), length, command);
  return header;
}

bool Kept(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&()+-.=@_|").find(static_cast<char>(c)) != std::string_view::npos;
}

// The byte of two hexadecimal digits at `at`; none when they are not.
std::optional<char> HexByte(std::string_view text, size_t at) {
  if (at + 2 > text.size()) return std::nullopt;
  int high = HexDigitValue(text[at]), low = HexDigitValue(text[at + 1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<char>(high * 16 + low);
}

}  // namespace

std::string EncodeBinkPCommand(TBinkPCommand command, std::string_view argument) {
  // The argument is cut to 32766 bytes so that, with the command byte, it still fits the 15-bit
  // length.
  argument = argument.substr(0, BinkPMaxFrame - 1);
  std::string frame = Header(argument.size() + 1, true);
  frame += static_cast<char>(command);
  frame += argument;
  return frame;
}

std::string EncodeBinkPData(std::string_view data) { return Header(data.size(), false).append(data); }

void PutBinkPDataHeader(char* header, size_t length) { PutHeader(header, length, false); }

std::optional<TBinkPFrame> TBinkPFrameParser::Next(bool& malformed) {
  malformed = false;
  for (;;) {
    if (input_.size() - used_ < 2) break;
    const auto high = static_cast<unsigned char>(input_[used_]), low = static_cast<unsigned char>(input_[used_ + 1]);
    const size_t length = ((high & 0x7fu) << 8) | low;
    const bool command = (high & 0x80u) != 0;
    if (length == 0 && !command) {
      used_ += 2;
      continue;
    }
    if (input_.size() - used_ - 2 < length) break;
    TBinkPFrame frame{command, std::string_view(input_).substr(used_ + 2, length)};
    used_ += 2 + length;
    // The empty command is consumed before it is reported, so the next call moves past it.
    if (command && length == 0) {
      malformed = true;
      return std::nullopt;
    }
    return frame;
  }
  // Compaction waits for a call that returns no frame, so views from the previous call stay valid.
  // A consumed prefix over 64 KiB is dropped as well, so the buffer does not grow without end.
  if (used_ > 0 && (used_ == input_.size() || used_ > 65536)) {
    input_.erase(0, used_);
    used_ = 0;
  }
  return std::nullopt;
}

std::string EscapeBinkPName(std::string_view name) {
  static const char digits[] = "0123456789abcdef";
  std::string escaped;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (Kept(byte)) {
      escaped += c;
    } else {
      escaped += "\\x";
      escaped += digits[byte >> 4];
      escaped += digits[byte & 15];
    }
  }
  return escaped;
}

std::string UnescapeBinkPName(std::string_view name) {
  std::string plain;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\') {
      if (name.substr(i + 1, 1) == "x") {
        if (auto byte = HexByte(name, i + 2)) {
          plain += *byte;
          i += 3;
          continue;
        }
      }
      // Falls back to the older "\HH" form. When neither form fits, as in "\xZ", the backslash
      // stays as a plain byte.
      if (auto byte = HexByte(name, i + 1)) {
        plain += *byte;
        i += 2;
        continue;
      }
    }
    plain += name[i];
  }
  return plain;
}

std::vector<std::string_view> BinkPWords(std::string_view argument) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < argument.size()) {
    if (argument[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = argument.find(' ', at);
    if (end == std::string_view::npos) end = argument.size();
    words.push_back(argument.substr(at, end - at));
    at = end;
  }
  return words;
}

std::optional<int64_t> ParseBinkPNumber(std::string_view text, bool allowNegative) {
  if (text.empty() || (text.front() == '-' && !allowNegative) || text.front() == '+') return std::nullopt;
  int64_t value = 0;
  // from_chars must use the whole text and reports overflow as an error, so "12a" and a 20-digit
  // value both give none.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int64_t BinkPWireTime(TQLDateTime date) {
  const std::time_t wall = static_cast<std::time_t>(DateTimeToUnix(date));
  // mktime reads the UTC fields of the seconds as local time, so the result shifts by the zone's
  // offset: at UTC+2, 12:00 becomes 10:00 UTC.
  std::tm fields{};
  ::gmtime_r(&wall, &fields);
  // Set to -1 so that mktime settles daylight saving itself.
  fields.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&fields));
}

TQLDateTime BinkPLocalTime(int64_t utcSeconds) {
  const std::time_t utc = static_cast<std::time_t>(utcSeconds);
  // timegm packs the local fields back as if they were UTC, undoing the shift made by
  // BinkPWireTime.
  std::tm fields{};
  ::localtime_r(&utc, &fields);
  return UnixToDateTime(static_cast<int64_t>(::timegm(&fields)));
}

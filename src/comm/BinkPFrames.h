#pragma once
// The BinkP wire format: frames with a two-byte header (bit 15 marks a
// command, bits 0-14 give the length), the command numbers and names, the
// escaped file names of M_FILE, M_GOT, M_GET and M_SKIP, the numbers of
// their arguments, and file times as the wire carries them (UTC seconds).
// The parser takes bytes in chunks of any size and never reads past what
// a header announced.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/QLTime.h"

enum class TBinkPCommand : uint8_t { M_NUL, M_ADR, M_PWD, M_FILE, M_OK, M_EOB, M_GOT, M_ERR, M_BSY, M_GET, M_SKIP };

inline constexpr size_t BinkPMaxFrame = 32767;

// "M_NUL" … "M_SKIP", "#" + number above.
std::string BinkPCommandName(int number);

std::string EncodeBinkPCommand(TBinkPCommand command, std::string_view argument);
// `data` holds at most BinkPMaxFrame bytes.
std::string EncodeBinkPData(std::string_view data);
// The two header bytes of a data frame of `length` (at most BinkPMaxFrame).
void PutBinkPDataHeader(char* header, size_t length);

// A frame as the parser found it; its body lies in the parser's buffer and
// stays valid until the parser is fed or asked for the next frame.
struct TBinkPFrame {
  bool IsCommand = false;
  std::string_view Body;  // for a command: the command number, then the argument
  int Number() const { return static_cast<uint8_t>(Body.front()); }
  std::string_view Argument() const { return Body.substr(1); }
};

class TBinkPFrameParser {
public:
  void Feed(std::string_view bytes) { input_.append(bytes); }
  // The next complete frame; none while it is not all there. Frames of
  // length 0 are skipped. A command frame without a command byte is
  // reported through `malformed`.
  std::optional<TBinkPFrame> Next(bool& malformed);

private:
  std::string input_;
  size_t used_ = 0;
};

// Names as FTS-1026 escapes them: letters, digits and !#$%&()+-.=@_| stay,
// every other byte becomes "\x" and two lowercase hexadecimal digits.
std::string EscapeBinkPName(std::string_view name);
// "\xHH" and the older "\HH" become the byte; any other backslash stays.
std::string UnescapeBinkPName(std::string_view name);

// The blank-separated words of an argument.
std::vector<std::string_view> BinkPWords(std::string_view argument);
// A decimal number that fits 64 bits, a minus sign only when `allowNegative`.
std::optional<int64_t> ParseBinkPNumber(std::string_view text, bool allowNegative = false);

// A file date (local wall-clock time) as UTC seconds and back.
int64_t BinkPWireTime(TQLDateTime date);
TQLDateTime BinkPLocalTime(int64_t utcSeconds);

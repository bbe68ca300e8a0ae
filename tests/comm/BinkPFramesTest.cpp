/*
 * Tests the BinkP frame layer: encoding commands and data blocks, a parser that takes bytes in any
 * pieces and hands out whole frames, escaping of file names, decimal numbers and words in command
 * arguments, and converting file times between UTC seconds and local time. Parse feeds one piece
 * at a time and drains the parser after each, so a frame split at any byte must come out as if it
 * had arrived whole.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "comm/BinkPFrames.h"

namespace {

using Cmd = TBinkPCommand;

// Every frame the parser makes of `bytes` fed in pieces of `piece` bytes,
// as "name argument" or "DATA n".
std::vector<std::string> Parse(const std::string& bytes, size_t piece, int* malformed = nullptr) {
  TBinkPFrameParser parser;
  std::vector<std::string> frames;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    parser.Feed(std::string_view(bytes).substr(at, piece));
    // The flag is new for each piece, so the malformed count tells how many pieces hit a bad
    // frame, not how many bad frames there were.
    bool bad = false;
    while (auto frame = parser.Next(bad)) {
      frames.push_back(frame->IsCommand ? BinkPCommandName(frame->Number()) + " " + std::string(frame->Argument())
                                        : "DATA " + std::to_string(frame->Body.size()));
    }
    if (bad && malformed) ++*malformed;
  }
  return frames;
}

TEST(BinkPFrames, FramesSurviveEveryChunkBorder) {
  const std::string big(BinkPMaxFrame, 'x');
  // The two zero bytes after M_NUL yield no entry in the expected list, and the last frame is a
  // command with no name, shown by its number.
  const std::string wire = EncodeBinkPCommand(Cmd::M_NUL, "SYS Loop") + std::string("\0\0", 2) +
                           EncodeBinkPData(big) + EncodeBinkPCommand(Cmd::M_EOB, "") + EncodeBinkPData("ab") +
                           std::string("\x80\x02\x0c", 3) + "z";
  const std::vector<std::string> expected = {"M_NUL SYS Loop", "DATA 32767", "M_EOB ", "DATA 2", "#12 z"};
  // Pieces of 1, 2, 3 and 7 bytes split headers and bodies at every offset; 4096 and the whole
  // wire leave them mostly whole.
  for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}, wire.size()}) {
    EXPECT_EQ(Parse(wire, piece), expected) << "pieces of " << piece;
  }
  EXPECT_EQ(wire.substr(0, 3), std::string("\x80\x09\x00", 3)) << "length counts the command byte, high bit first";
}

TEST(BinkPFrames, ACommandWithoutItsByteIsMalformedAndTheRestStillParses) {
  int malformed = 0;
  // A command header whose length leaves no room for the command byte is skipped, and the M_OK
  // frame after it still parses.
  const std::string wire = std::string("\x80\x00", 2) + EncodeBinkPCommand(Cmd::M_OK, "secure");
  EXPECT_EQ(Parse(wire, 1, &malformed), std::vector<std::string>{"M_OK secure"});
  EXPECT_EQ(malformed, 1);
}

TEST(BinkPFrames, AnIncompleteFrameWaitsForItsLastByte) {
  const std::string wire = EncodeBinkPData(std::string(300, 'd'));
  // All but the last byte, in pieces of 50: no frame comes out yet.
  EXPECT_TRUE(Parse(wire.substr(0, wire.size() - 1), 50).empty());
}

TEST(BinkPFrames, NamesAreEscapedAsBinkdDoesAndBothOldFormsDecode) {
  struct Case {
    std::string plain, escaped;
  } cases[] = {
      {"a b", "a\\x20b"},
      {"0000abcd.pkt", "0000abcd.pkt"},
      {"!#$%&()+-.=@_|", "!#$%&()+-.=@_|"},
      {"a/b\\c:\"'*,;<>?[]^`{}~", "a\\x2fb\\x5cc\\x3a\\x22\\x27\\x2a\\x2c\\x3b\\x3c\\x3e\\x3f\\x5b\\x5d\\x5e\\x60\\x7b\\x7d\\x7e"},
      {std::string("\x01\x7f\xe4", 3), "\\x01\\x7f\\xe4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeBinkPName(c.plain), c.escaped);
    EXPECT_EQ(UnescapeBinkPName(c.escaped), c.plain);
  }
  EXPECT_EQ(UnescapeBinkPName("\\41b"), "Ab") << "the older form";
  EXPECT_EQ(UnescapeBinkPName("\\x41b"), "Ab");
  // A backslash without two hex digits after it stays as written.
  EXPECT_EQ(UnescapeBinkPName("a\\zz\\x4"), "a\\zz\\x4") << "not followed by two hexadecimal digits";
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // Every byte value survives escaping and then unescaping.
  EXPECT_EQ(UnescapeBinkPName(EscapeBinkPName(all)), all);
}

TEST(BinkPFrames, NumbersAreDecimalAndMustFit64Bits) {
  struct Case {
    const char* text;
    bool negative;
    std::optional<int64_t> value;
  } cases[] = {
      {"0", false, 0},
      {"9223372036854775807", false, INT64_MAX},
      {"9223372036854775808", false, std::nullopt},
      {"99999999999999999999999", false, std::nullopt},
      {"-1", false, std::nullopt},
      {"-1", true, -1},
      {"+5", false, std::nullopt},
      {"12a", false, std::nullopt},
      {"0x10", false, std::nullopt},
      {"", false, std::nullopt},
  };
  // The negative flag only allows a leading minus; plus signs, hex, letters, empty text and values
  // past INT64_MAX all give nothing.
  for (const auto& c : cases) EXPECT_EQ(ParseBinkPNumber(c.text, c.negative), c.value) << c.text;
  // Runs of spaces separate words, and leading or trailing spaces add none.
  EXPECT_EQ(BinkPWords("  a  b c "), (std::vector<std::string_view>{"a", "b", "c"}));
}

TEST(BinkPFrames, FileTimesOnTheWireAreUtcSeconds) {
  const char* old = std::getenv("TZ");
  // The zone is saved here and restored below so later tests see the original one; CET-1 is one
  // hour east of UTC with no daylight saving.
  const std::string saved = old ? old : "";
  ::setenv("TZ", "CET-1", 1);
  ::tzset();
  const int64_t utc = 1700000000;  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(DateTimeToUnix(BinkPLocalTime(utc)), utc + 3600) << "shown as wall-clock time one hour later";
  // BinkPWireTime undoes BinkPLocalTime, giving back the same UTC seconds.
  EXPECT_EQ(BinkPWireTime(BinkPLocalTime(utc)), utc);
  if (old) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace

#include "msgbase/model/MailHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TMailHeader SampleHeader() {
  TMailHeader h;
  h.Charset = 2;
  h.OrigAddr = {2, 240, 1, 5};
  h.DestAddr = {2, 0x1234, 10, 0};
  h.FromName.Assign("Ann");
  h.ToName.Assign("Bob");
  h.Subject.Assign("Hi");
  h.AreaTag.Assign("NET");
  h.DateWritten = 0xF0000001u;  // after 2038
  h.DateArrived = 0x01020304u;
  h.ParentIndex = -2;
  h.MsgIdKey = 0x1A2B3C4Du;
  h.ReplyKey = 0xCAFEBABEu;
  h.TextOffset = 0x0102;
  h.BodyLength = 0x00A0B0C0u;
  h.BodyPos = -1;
  h.Status = MailStatus::Unread | MailStatus::ArrivedUtc;
  return h;
}

// The record as it lies on disk, written out byte by byte.
std::vector<uint8_t> SampleBytes() {
  std::vector<uint8_t> b(256, 0);
  auto put = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t x : bytes) b[at++] = x;
  };
  put(0, {2});
  put(4, {2, 0, 240, 0, 1, 0, 5, 0});
  put(12, {2, 0, 0x34, 0x12, 10, 0, 0, 0});
  put(28, {3, 'A', 'n', 'n'});
  put(64, {3, 'B', 'o', 'b'});
  put(100, {2, 'H', 'i'});
  put(172, {3, 'N', 'E', 'T'});
  put(224, {0x01, 0x00, 0x00, 0xF0});
  put(228, {0x04, 0x03, 0x02, 0x01});
  put(232, {0xFE, 0xFF, 0xFF, 0xFF});
  put(236, {0x4D, 0x3C, 0x2B, 0x1A});
  put(240, {0xBE, 0xBA, 0xFE, 0xCA});
  put(244, {0x02, 0x01});
  put(246, {0xC0, 0xB0, 0xA0, 0x00});
  put(250, {0xFF, 0xFF, 0xFF, 0xFF});
  put(254, {0x04, 0x80});
  return b;
}

TEST(MailHeaderTest, StoresEveryFieldAtItsOffset) {
  uint8_t out[MailHeaderSize];
  std::memset(out, 0xAA, sizeof out);
  StoreMailHeader(SampleHeader(), out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + MailHeaderSize), SampleBytes());
}

TEST(MailHeaderTest, LoadsWhatWasStored) {
  std::vector<uint8_t> bytes = SampleBytes();
  TMailHeader h = LoadMailHeader(bytes.data());
  EXPECT_EQ(h, SampleHeader());
  EXPECT_EQ(h.DateWritten, 0xF0000001u);
  EXPECT_EQ(h.BodyPos, -1);
  EXPECT_EQ(h.FromName.View(), "Ann");
}

TEST(MailHeaderTest, DamagedLengthBytesStayInsideTheirFields) {
  std::vector<uint8_t> bytes = SampleBytes();
  bytes[28] = 200;
  bytes[100] = 255;
  TMailHeader h = LoadMailHeader(bytes.data());
  EXPECT_EQ(h.FromName.View().size(), 35u);
  EXPECT_EQ(h.Subject.View().size(), 71u);
}

TEST(MailHeaderTest, AssignCutsToTheFieldSize) {
  TShortString<35> s;
  s.Assign(std::string(50, 'x'));
  EXPECT_EQ(s.View(), std::string(35, 'x'));
}

TEST(CutBytesTest, NeverSplitsUtf8Characters) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  const std::string face = "\xF0\x9F\x98\x80";  // four bytes
  struct Case {
    std::string text;
    size_t limit;
    std::string expected;
  } cases[] = {
      {"ab" + euro, 4, "ab"},
      {"ab" + euro, 5, "ab" + euro},
      {"a" + euro + "b", 3, "a"},
      {"a" + face, 4, "a"},
      {"a" + face + "z", 5, "a" + face},
      {"\xC3\xA4\xC3\xA4", 3, "\xC3\xA4"},
      {"plain", 3, "pla"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutBytes(c.text, c.limit, true), c.expected) << c.text << " / " << c.limit;
  }
  // Single-byte character sets cut exactly at the limit.
  EXPECT_EQ(CutBytes("ab" + euro, 4, false), "ab\xE2\x82");
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "PrintableBytes.h"
#include "comm/TelnetFilter.h"

namespace {

struct TTelnetCase {
  std::string Received;
  std::string Output;
  std::string Reply;
};

std::ostream& operator<<(std::ostream& out, const TTelnetCase& c) { return out << PrintableBytes(c.Received); }

class TelnetDecoding : public testing::TestWithParam<TTelnetCase> {};

// Every case decodes the same whether its bytes come in one chunk or are
// cut at any point into two.
TEST_P(TelnetDecoding, RemovesAndAnswersCommandsAtEveryChunkBorder) {
  const TTelnetCase& c = GetParam();
  for (size_t cut = 0; cut <= c.Received.size(); ++cut) {
    TQLTelnetBinaryFilter filter;
    std::string reply;
    std::string output = filter.Decode(std::string_view(c.Received).substr(0, cut), reply);
    output += filter.Decode(std::string_view(c.Received).substr(cut), reply);
    EXPECT_EQ(PrintableBytes(output), PrintableBytes(c.Output)) << "cut at " << cut;
    EXPECT_EQ(PrintableBytes(reply), PrintableBytes(c.Reply)) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rfc854, TelnetDecoding,
    testing::Values(
        TTelnetCase{"plain\r\n", "plain\r\n", ""},
        TTelnetCase{"\xFF\xFF", "\xFF", ""},                      // IAC IAC is one data byte
        TTelnetCase{"A\xFF\xFF\xFF\xFF" "B", "A\xFF\xFF" "B", ""},
        TTelnetCase{"\xFF\xFB\x18", "", "\xFF\xFE\x18"},          // WILL TTYPE: DONT
        TTelnetCase{"\xFF\xFD\x18", "", "\xFF\xFC\x18"},          // DO TTYPE: WONT
        TTelnetCase{"\xFF\xFB\x01", "", "\xFF\xFD\x01"},          // WILL ECHO: DO (accepted, so acknowledged)
        TTelnetCase{std::string("\xFF\xFB\x00\xFF\xFB\x00", 6), "", std::string("\xFF\xFD\x00", 3)},  // asked twice, answered once
        TTelnetCase{std::string("\xFF\xFD\x00", 3), "", std::string("\xFF\xFB\x00", 3)},  // DO BINARY: WILL
        TTelnetCase{"\xFF\xFD\x03", "", "\xFF\xFB\x03"},          // DO SGA: WILL
        TTelnetCase{"\xFF\xFD\x01", "", "\xFF\xFC\x01"},          // DO ECHO: we do not echo, WONT
        TTelnetCase{"\xFF\xFB\x03\xFF\xFC\x03", "", "\xFF\xFD\x03\xFF\xFE\x03"},  // enabled, then off: acknowledged
        TTelnetCase{"\xFF\xFC\x05\xFF\xFE\x05", "", ""},          // WONT/DONT of what is off: no answer
        TTelnetCase{"\xFF\xF1" "AB", "AB", ""},                   // NOP has no option byte
        TTelnetCase{"\xFF\xF9" "A", "A", ""},                     // GA neither
        TTelnetCase{"x\xFF\xFA\x18\x01\xFF\xFF\xFF\xF0y", "xy", ""}),  // subnegotiation skipped whole
    [](const testing::TestParamInfo<TTelnetCase>& info) { return "Case" + std::to_string(info.index); });

TEST(TelnetEncoding, DoublesEveryIacInTheSameChunk) {
  TQLTelnetBinaryFilter filter;
  EXPECT_EQ(PrintableBytes(filter.Encode("A\xFF" "B")), PrintableBytes("A\xFF\xFF" "B"));
  EXPECT_EQ(PrintableBytes(filter.Encode("end\xFF")), PrintableBytes("end\xFF\xFF"));
  EXPECT_EQ(filter.Encode(""), "");
  EXPECT_EQ(filter.InitSequence(), "");
}

// Reset starts a new connection: a half-read command and the options of
// the last connection are forgotten.
TEST(TelnetDecoding, ResetForgetsTheLastConnection) {
  TQLTelnetBinaryFilter filter;
  std::string reply;
  filter.Decode("\xFF\xFB\x01\xFF", reply);
  filter.Reset();
  reply.clear();
  EXPECT_EQ(PrintableBytes(filter.Decode("\xFF\xFB\x01" "A", reply)), PrintableBytes("A"));
  EXPECT_EQ(PrintableBytes(reply), PrintableBytes("\xFF\xFD\x01"));
}

}  // namespace

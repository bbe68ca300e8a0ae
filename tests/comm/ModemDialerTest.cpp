// The AT dialogue: what is sent, how each result code ends it, that every
// step has its limit, and that the bytes after CONNECT stay data.
#include <gtest/gtest.h>

#include "comm/ModemDialer.h"

namespace {

using namespace std::chrono_literals;

// Every time in these tests is an offset from this zero time, so each deadline checked below is a
// plain sum such as T0 + 60s.
const TQLTime T0{};

// The command limit bounds the wait for the init reply and the dial limit the wait after ATDT;
// EveryStepHasItsTimeLimit checks both edges.
TQLModemSettings Settings() {
  TQLModemSettings settings;
  settings.InitString = "ATZ";
  settings.CommandTimeout = 2s;
  settings.DialTimeout = 60s;
  return settings;
}

// A dialer that has sent its init string and got OK.
TQLModemDialer Dialling(const std::string& number = "0301234") {
  TQLModemDialer dialer(Settings(), number);
  dialer.Start(T0);
  // The modem's echo of the command comes before the OK and does not end the init step.
  dialer.Receive("ATZ\r\r\nOK\r\n", T0 + 10ms);
  return dialer;
}

TEST(ModemDialer, SendsTheInitStringThenDialsAfterOk) {
  TQLModemDialer dialer(Settings(), "0,W030*1#P2T3");
  dialer.Start(T0);
  EXPECT_EQ(dialer.TakeOutput(), "ATZ\r");
  // RING is no answer to ATZ, so nothing is dialled; only the OK below moves on.
  dialer.Receive("\r\nRING\r\n", T0);
  EXPECT_EQ(dialer.TakeOutput(), "");
  // The OK comes split across two chunks; lines are put together across Receive calls.
  dialer.Receive("\r\nO", T0);
  dialer.Receive("K\r\n", T0);
  EXPECT_EQ(dialer.TakeOutput(), "ATDT0,W030*1#P2T3\r");
  EXPECT_EQ(dialer.Result(), TQLDialResult::Pending);
  // ATDT went out at T0, so the dial limit ends at T0 + 60s.
  EXPECT_EQ(dialer.Deadline(), T0 + 60s);
}

TEST(ModemDialer, EachResultCodeEndsTheDialling) {
  struct TCase {
    const char* Said;
    TQLDialResult Result;
    int Rate;
  };
  // A bare CONNECT gives rate 300, and NO CARRIER counts as no answer; ResultLine keeps the line
  // as the modem sent it.
  const TCase cases[] = {
      {"CONNECT 33600/ARQ/V34/LAPM", TQLDialResult::Connected, 33600},
      {"CONNECT", TQLDialResult::Connected, 300},
      {"CONNECT 64000", TQLDialResult::Connected, 64000},
      {"BUSY", TQLDialResult::Busy, 0},
      {"NO ANSWER", TQLDialResult::NoAnswer, 0},
      {"NO CARRIER", TQLDialResult::NoAnswer, 0},
      {"NO DIALTONE", TQLDialResult::NoDialtone, 0},
      {"NO DIAL TONE", TQLDialResult::NoDialtone, 0},
      {"ERROR", TQLDialResult::Error, 0},
  };
  for (const TCase& c : cases) {
    TQLModemDialer dialer = Dialling();
    dialer.Receive(std::string("ATDT0301234\r\r\n") + c.Said + "\r\n", T0 + 1s);
    EXPECT_EQ(dialer.Result(), c.Result) << c.Said;
    EXPECT_EQ(dialer.Rate(), c.Rate) << c.Said;
    EXPECT_EQ(dialer.ResultLine(), c.Said);
  }
}

TEST(ModemDialer, BytesAfterConnectAreTheRemotesData) {
  TQLModemDialer dialer = Dialling();
  // Once CONNECT is seen, the rest of the chunk goes to TakeData, even a BUSY line that would
  // otherwise be a result code.
  dialer.Receive("\r\nCONNECT 33600\r\n**EMSI_REQA77E\r\nBUSY\r\n", T0 + 1s);
  ASSERT_EQ(dialer.Result(), TQLDialResult::Connected);
  EXPECT_EQ(dialer.TakeData(), "**EMSI_REQA77E\r\nBUSY\r\n");
}

TEST(ModemDialer, EveryStepHasItsTimeLimit) {
  TQLModemDialer silent(Settings(), "1");
  silent.Start(T0);
  // At 1999 ms the 2 s command limit has not yet passed; at exactly 2 s it has, and a modem that
  // never answered the init is NoModem.
  silent.Tick(T0 + 1999ms);
  EXPECT_EQ(silent.Result(), TQLDialResult::Pending);
  silent.Tick(T0 + 2s);
  EXPECT_EQ(silent.Result(), TQLDialResult::NoModem);

  TQLModemDialer refused(Settings(), "1");
  refused.Start(T0);
  // An ERROR to the init string counts as no modem, not as a dial error.
  refused.Receive("\r\nERROR\r\n", T0);
  EXPECT_EQ(refused.Result(), TQLDialResult::NoModem);

  TQLModemDialer unanswered = Dialling();
  // Dialling got its OK at T0 + 10ms, so the dial limit falls at 60.01 s; 59 s is before it and 61
  // s past it.
  unanswered.Tick(T0 + 59s);
  EXPECT_EQ(unanswered.Result(), TQLDialResult::Pending);
  unanswered.Tick(T0 + 61s);
  EXPECT_EQ(unanswered.Result(), TQLDialResult::NoAnswer);
}

TEST(ModemDialer, AnEmptyInitStringDialsAtOnce) {
  TQLModemSettings settings = Settings();
  // With no init string the init step is skipped, and Start sends ATDT at once.
  settings.InitString.clear();
  TQLModemDialer dialer(settings, "42");
  dialer.Start(T0);
  EXPECT_EQ(dialer.TakeOutput(), "ATDT42\r");
}

TEST(ModemLines, AnEndlessLineIsCutAndTheNextOneStillRead) {
  TQLModemLines lines;
  // 100000 bytes with no line end give no line. Only MaxLine of them are kept, so the \r that
  // follows ends a line of exactly MaxLine x's, and BUSY is still read after it.
  const std::string garbage(100000, 'x');
  std::string_view bytes = garbage;
  EXPECT_FALSE(lines.Next(bytes));
  std::string_view rest = "\rBUSY\r";
  EXPECT_EQ(lines.Next(rest).value_or(""), std::string(TQLModemLines::MaxLine, 'x'));
  EXPECT_EQ(lines.Next(rest).value_or(""), "BUSY");
}

}  // namespace

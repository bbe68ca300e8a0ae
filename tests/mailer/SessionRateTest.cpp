// The transfer figures of a session direction: the rate is the average
// since the session began over every file, and the time left follows it.
#include <gtest/gtest.h>

#include "mailer/SessionRate.h"

using namespace std::chrono_literals;

namespace {

const TQLTime Start = TQLTime{} + 100s;

TEST(SessionRate, AveragesEveryFileOverTheWholeSession) {
  TSessionRate rate(Start);
  // A file that arrives in one read a moment after the handshake.
  TTransferFigures first = rate.Add({"a.pkt", 120000, 0, 120000, 0}, Start + 2s);
  EXPECT_EQ(first.Rate, 60000);
  EXPECT_EQ(first.Left, 0s);
  // The next file counts on top of it; its time left follows the average.
  TTransferFigures second = rate.Add({"b.zip", 600000, 0, 60000, 0}, Start + 3s);
  EXPECT_EQ(second.Rate, 60000);
  EXPECT_EQ(second.Left, 9s);
  // A resumed file counts only the bytes moved in this session.
  TTransferFigures resumed = rate.Add({"c.zip", 1000, 900, 1000, 0}, Start + 4s);
  EXPECT_EQ(resumed.Rate, (180000 + 100) / 4);
}

TEST(SessionRate, NothingMovedYetLeavesTheTimeUnknown) {
  TSessionRate rate(Start);
  TTransferFigures figures = rate.Add({"a.pkt", 5000, 0, 0, 0}, Start);
  EXPECT_EQ(figures.Rate, 0);
  EXPECT_FALSE(figures.Left.has_value());
}

}  // namespace

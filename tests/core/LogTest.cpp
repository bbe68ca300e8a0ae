/*
 * Checks that SetLogSink sends warning and error lines to the given function and returns the
 * previous sink so it can be put back.
 */
#include <gtest/gtest.h>

#include "core/Log.h"

TEST(Log, SinkReceivesLinesAndCanBeRestored) {
  std::vector<std::string> lines;
  auto previous = SetLogSink([&](TLogLevel, const std::string& text) { lines.push_back(text); });
  LogWarning("first");
  LogError("second");
  SetLogSink(previous);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "first");
  EXPECT_EQ(lines[1], "second");
}

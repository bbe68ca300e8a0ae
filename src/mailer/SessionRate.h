#pragma once
// The figures of one direction of a mail session for its display: the
// average rate over the session so far (every byte moved that way since
// the session began, over the time since then, so a file that arrives in
// one read neither shows 0 nor an absurd burst) and the time the current
// file still needs at that rate.
#include <chrono>
#include <optional>
#include <string>

#include "comm/Protocol.h"
#include "comm/QLTime.h"

struct TTransferFigures {
  int64_t Rate = 0;                         // bytes per second
  std::optional<std::chrono::seconds> Left;  // unknown while nothing has moved
};

class TSessionRate {
public:
  explicit TSessionRate(TQLTime start = {}) : start_(start) {}

  // The figures after `progress` reported at `now`.
  TTransferFigures Add(const TQLProgress& progress, TQLTime now);

private:
  TQLTime start_;
  std::string file_;
  int64_t earlier_ = 0;  // bytes of the files before the current one
  int64_t current_ = 0;  // bytes of the current file moved in this session
};

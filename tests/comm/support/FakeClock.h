#pragma once
// A clock for protocol tests: it stands still until the test moves it.
#include "comm/QLTime.h"

class TFakeClock : public TQLClock {
public:
  TQLTime Now() const override { return now_; }
  void Set(TQLTime now) { now_ = now; }
  void Advance(std::chrono::milliseconds by) { now_ += by; }

private:
  TQLTime now_ = TQLTime{} + std::chrono::hours(1);
};

#pragma once
// Errors of an unpacking and the limits it runs under. An unpacking stops
// between two steps (archive entries, data blocks, waits for a program) when
// its stop token is triggered or its deadline has passed.
#include <chrono>
#include <stop_token>
#include <string>

#include "core/Errors.h"

// The archive could not be unpacked; the text says why.
class EUnpackError : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// The unpacking was stopped from outside (the toss was aborted).
class EUnpackAborted : public EUnpackError {
public:
  EUnpackAborted() : EUnpackError("Entpacken abgebrochen") {}
};

struct TUnpackControl {
  std::stop_token Stop;
  std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();

  // Throws EUnpackAborted after a stop request, EUnpackError after the deadline.
  void Check() const {
    if (Stop.stop_requested())
      throw EUnpackAborted();
    if (std::chrono::steady_clock::now() >= Deadline)
      throw EUnpackError("Zeitlimit für das Entpacken überschritten");
  }
};

#pragma once
// The message search: every message of the chosen areas tested against a
// search request (its full test: flags, names, subject, dates and the text),
// and the hits handed out as they are found.
//
// Guarantees:
// - An area is read only under its shared area lock, taken per batch of
//   records and given back between batches; a writer waiting for the
//   exclusive lock goes before the next batch, so an import or a save is
//   held up for one batch at most, never for a whole search. Each wait for
//   the lock ends at the deadline (the area is reported busy and the
//   search goes on with the next) or at a stop.
// - A stop is seen before every message: the search ends at once with what
//   it found so far.
// - Texts are compared decoded, each message from its own character set
//   (the area's default when the message names none), case folded unless
//   the request asks for case; bodies are read only when the request tests
//   the text.
// - A hit names its area and the message's key (MessageKey.h), so it finds
//   its message again after the area changed, or knows it is gone.
// - Memory is bounded by one batch of records, one read window of the body
//   file and one message body, whatever the area's size.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

#include "msgbase/search/MessageKey.h"
#include "msgbase/search/SearchRequest.h"

class TArea;

struct TSearchHit {
  std::string AreaName;  // as the area list stores it
  int Index = -1;        // the message's index when it was found
  TMessageKey Key;
  uint32_t DateWritten = 0;
  bool WrittenUtc = false;
  std::u16string From, To, Subject;  // decoded
};

enum class TSearchAreaState {
  Skipped,    // a separator
  Locking,    // waiting for the area's shared lock
  Searching,  // Done of Count records tested
  Finished,
  Busy,       // the lock did not come before the deadline
  Failed,     // the index could not be read (Error says why)
};

struct TSearchProgress {
  TSearchAreaState State = TSearchAreaState::Skipped;
  const TArea* Area = nullptr;
  int Position = 0;  // of the area among those searched, from 0
  int Done = 0;
  int Count = 0;
  std::string Error;
};

struct TSearchOptions {
  // Records tested per shared hold of the lock, and the bytes of message
  // bodies read at most per hold.
  int BatchRecords = 1024;
  size_t BatchBytes = size_t{4} << 20;
  std::chrono::milliseconds LockDeadline = std::chrono::seconds(60);
  size_t Limit = 0;  // stop after this many hits; 0: no limit
};

enum class TSearchEnd { Finished, Stopped, LimitReached };

struct TSearchEvents {
  std::function<void(TSearchHit&&)> Hit;
  std::function<void(const TSearchProgress&)> Progress;  // may be empty
};

// Runs on the calling thread; the events come on it in the order found. A
// request that tests nothing (IsActive false) finds nothing.
TSearchEnd SearchAreas(std::span<TArea* const> areas, const TSearchRequest& request, const TSearchOptions& options,
                       std::stop_token stop, const TSearchEvents& events);

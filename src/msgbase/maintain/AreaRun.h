#pragma once
// A run of maintenance and/or compaction over a list of areas, one area after
// the other, as the progress windows and the "maintain" command do it.
//
// Guarantees:
// - An area is touched only under its exclusive area lock. Waiting for it
//   ends at the deadline or when a stop is requested; an area still busy
//   then is skipped and reported as such, so a run never hangs behind a
//   holder that does not let go.
// - A stop is honoured before the next area; the area in work is finished.
// - The lock and the open count are given back on every path; an exception
//   from one area is reported for that area and the run goes on.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

class TArea;

struct TAreaRunWork {
  bool Maintain = false;  // maintenance
  // Maintenance only of the areas whose Maintain switch is on (the run over
  // all areas); off for areas the user chose.
  bool OnlyMaintained = true;
  bool Compact = false;   // compaction of the body file, after maintenance
  // Maintenance only counts what it would remove (Removed); nothing changes
  // and nothing is compacted.
  bool DryRun = false;
  std::chrono::milliseconds LockDeadline = std::chrono::seconds(60);
};

enum class TAreaStepKind {
  Skipped,  // a separator, or an area with Maintain off that only maintenance would touch
  Locking,  // waiting for the area's lock
  Working,  // the lock is held; the work begins
  Done,
  Busy,     // the lock did not come before the deadline
  Failed,   // the index could not be read, or the work threw (Error says what)
};

struct TAreaStep {
  TAreaStepKind Kind = TAreaStepKind::Skipped;
  TArea* Area = nullptr;
  int Position = 0;  // of the area in the list, from 0
  int Removed = 0;
  uint64_t BytesBefore = 0;  // of the index and body files
  uint64_t BytesAfter = 0;
  std::string Error;
};

enum class TAreaRunEnd { Finished, Stopped };

// `report` hears every step in order, on the calling thread.
TAreaRunEnd RunOverAreas(std::span<TArea* const> areas, const TAreaRunWork& work, std::stop_token stop,
                         const std::function<void(const TAreaStep&)>& report);

// Bytes of the area's index and body files together (0 for missing ones).
uint64_t AreaFileBytes(const TArea& area);

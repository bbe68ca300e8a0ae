#pragma once
// The import thread: runs one TTossRun at a time, in the background. Only
// one import runs in the whole program; a start while one runs does nothing.
// Destroying the tosser aborts a running import (between files) and waits
// for it: the mail already read is still stored.
#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

#include "tosser/TossRun.h"

class TTosser {
public:
  explicit TTosser(TTossView& view) : view_(view) {}
  ~TTosser();
  TTosser(const TTosser&) = delete;
  TTosser& operator=(const TTosser&) = delete;

  // Starts an import; false when one is running already. `finished` runs on
  // the import thread after the run, with the run's outcome.
  bool StartImport(TTossConfig config, TTossContext context,
                   std::function<void(const TTossRun& run)> finished = {});
  // Sets the abort flag of the running import.
  void Abort();
  bool Running() const { return running_; }
  // Waits until the import thread has ended.
  void Wait();

private:
  TTossView& view_;
  std::atomic<bool> running_ = false;
  std::jthread worker_;
};

#pragma once
// One job at a time on a thread of its own: a start while the job runs does
// nothing. Destroying the object asks a running job to stop and waits for
// it. The job reports its own failures; an exception it lets through is
// caught at the thread's boundary and logged, and the job counts as ended.
#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

class TBackgroundJob {
public:
  TBackgroundJob() = default;
  ~TBackgroundJob();
  TBackgroundJob(const TBackgroundJob&) = delete;
  TBackgroundJob& operator=(const TBackgroundJob&) = delete;

  // Starts `job`; false when one is running.
  bool Start(std::function<void(std::stop_token)> job);
  // Asks the running job to stop.
  void Abort();
  bool Running() const { return running_; }
  // Waits until the job's thread has ended.
  void Wait();

private:
  std::atomic<bool> running_ = false;
  std::jthread worker_;
};

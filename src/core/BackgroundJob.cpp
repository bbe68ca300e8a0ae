/*
 * Runs the job on a std::jthread whose stop token Abort triggers; running_ is set by Start and
 * cleared by the thread itself.
 */
#include "core/BackgroundJob.h"

#include "core/ExceptionText.h"
#include "core/Log.h"

TBackgroundJob::~TBackgroundJob() {
  Abort();
  Wait();
}

bool TBackgroundJob::Start(std::function<void(std::stop_token)> job) {
  if (running_.exchange(true)) return false;
  // Joins the previous, already finished thread before worker_ is reassigned.
  Wait();
  worker_ = std::jthread([this, job = std::move(job)](std::stop_token stop) {
    try {
      job(stop);
    } catch (...) {
      LogError("Background job failed: " + CurrentExceptionText());
    }
    running_ = false;
  });
  return true;
}

void TBackgroundJob::Abort() {
  if (worker_.joinable()) worker_.request_stop();
}

void TBackgroundJob::Wait() {
  if (worker_.joinable()) worker_.join();
}

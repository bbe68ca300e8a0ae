#pragma once
// The engine's notes and questions in a headless command: one line each on
// the error stream, and no question is put to anybody. Every question is
// answered "no", the answer that leaves files and mail where they are (an
// area file without an area stays on disk and is offered again by the next
// desktop start; mail that cannot be written after a write failure stays in
// its packet for the next run). "Yes" could not be safe: to the question
// after a failed write it means "try again", which would never end on a full
// disk with nobody to make room. Safe from any thread.
#include <mutex>
#include <ostream>

#include "core/UserNotifier.h"

class THeadlessNotifier : public TUserNotifier {
public:
  explicit THeadlessNotifier(std::ostream& err) : err_(err) {}
  void ShowError(const std::u16string& text) override;
  void ShowInfo(const std::u16string& text) override;
  bool AskYesNo(const std::u16string& text) override;
  bool Attended() const override { return false; }

private:
  void Line(const std::u16string& text);

  std::ostream& err_;
  std::mutex mutex_;
};

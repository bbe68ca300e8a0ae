#pragma once
// The session log: each line is the local date and time, a four-letter
// code and a text, shown as it comes and kept for the session report.
// Texts come from the mailer's language resources. Nothing that is
// logged carries a password: the callers hand only names, addresses, file
// names and the remote's own words to it.
//
// Bounded whatever a remote sends: control characters in a text are
// written as "\xHH" (no escape sequence reaches a console), a line is cut
// at MaxLineLength, and the log keeps the first lines up to MaxHeadLines and
// the last TailLines, the lines between them only counted (one line says
// how many). Lines of the remote's own words (AddText) reach the view only
// while the first lines are kept; this system's lines always do.
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/MsgLangRes.h"

// Where the lines go as they come (a window, standard output); called on
// the thread that logs, which may be a session thread.
class TMailerLogView {
public:
  virtual ~TMailerLogView() = default;
  virtual void LogLine(const std::u16string& line) = 0;
};

class TMailerLog {
public:
  explicit TMailerLog(TMailerLogView* view = nullptr) : view_(view) {}

  static constexpr size_t MaxHeadLines = 2000, TailLines = 200, MaxLineLength = 500;

  // Logs `code` with the text of `key` filled with `args`.
  void Add(std::string_view code, std::string_view key, const std::vector<std::u16string>& args = {});
  // Logs `code` with `text`, the remote's words, escaped and cut.
  void AddText(std::string_view code, const std::u16string& text);
  // The lines of this session so far: the first ones, the count of those
  // left out, the last ones.
  std::vector<std::u16string> Lines() const;
  void Clear();

  // The text of `key` filled with `args`, in the current language.
  static std::u16string Text(std::string_view key, const std::vector<std::u16string>& args = {});
  static const TsmlMsgLangRes& Messages();

private:
  void Keep(std::string_view code, const std::u16string& text, bool remote);

  TMailerLogView* view_;
  mutable std::mutex mutex_;
  std::vector<std::u16string> head_;
  std::deque<std::u16string> tail_;
  uint64_t omitted_ = 0;  // neither in head_ nor in tail_
};

// `text` with every control character written as "\xHH" and cut to
// `limit` characters ("..." marks the cut).
std::u16string EscapedText(std::u16string_view text, size_t limit);

// "yyyy-mm-dd hh:nn:ss" of the local time `when`, as the reports write it.
std::string MailerLogTime(std::chrono::system_clock::time_point when);
// Seconds with " s" below a minute, "m:ss min" below an hour, else
// "h:mm:ss h".
std::string MailerDuration(std::chrono::seconds duration);

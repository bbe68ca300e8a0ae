#pragma once
// The session log: each line is the local date and time, a four-letter
// code and a text, shown as it comes and kept for the session report.
// Texts come from the mailer's language resources. Nothing that is
// logged carries a password: the callers hand only names, addresses, file
// names and the remote's own words to it.
#include <chrono>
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

  // Logs `code` with the text of `key` filled with `args`.
  void Add(std::string_view code, std::string_view key, const std::vector<std::u16string>& args = {});
  // Logs `code` with `text` as it is.
  void AddText(std::string_view code, const std::u16string& text);
  // The lines of this session so far.
  std::vector<std::u16string> Lines() const;
  void Clear();

  // The text of `key` filled with `args`, in the current language.
  static std::u16string Text(std::string_view key, const std::vector<std::u16string>& args = {});
  static const TsmlMsgLangRes& Messages();

private:
  TMailerLogView* view_;
  mutable std::mutex mutex_;
  std::vector<std::u16string> lines_;
};

// "yyyy-mm-dd hh:nn:ss" of the local time `when`, as the reports write it.
std::string MailerLogTime(std::chrono::system_clock::time_point when);
// Seconds with " s" below a minute, "m:ss min" below an hour, else
// "h:mm:ss h".
std::string MailerDuration(std::chrono::seconds duration);

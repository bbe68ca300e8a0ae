#pragma once
// Walks a list text line by line without copying: each line with its line
// end (LF, or CR LF), and the last one as it stands when the text does not
// end with LF.
#include <string_view>

class TListLines {
public:
  explicit TListLines(std::string_view text) : text_(text) {}

  // The next line including its LF; false at the end of the text.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t lf = text_.find('\n', pos_);
    size_t end = lf == std::string_view::npos ? text_.size() : lf + 1;
    line = text_.substr(pos_, end - pos_);
    pos_ = end;
    return true;
  }

private:
  std::string_view text_;
  size_t pos_ = 0;
};

// `line` without its LF or CR LF.
inline std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

inline bool HasLineEnd(std::string_view line) { return !line.empty() && line.back() == '\n'; }

#pragma once
// Reply prefixes at the start of a subject: "Re:" counts one answer, "Re^n:"
// counts n; both in any case, each followed by optional blanks. The thread
// view groups subjects by what is left; a reply subject adds one to the
// count. The count is held at MaxReplyCount, so a hostile "Re^99999999999:"
// can neither overflow nor grow the next reply's subject without bound.
#include <algorithm>
#include <string>
#include <string_view>

inline constexpr int MaxReplyCount = 9999;

template <class CharT>
struct TStrippedSubject {
  std::basic_string<CharT> Rest;
  int Count = 0;
};

template <class CharT>
TStrippedSubject<CharT> StripSubject(std::basic_string_view<CharT> subject) {
  auto isBlank = [](CharT c) { return c == CharT(' ') || c == CharT('\t'); };
  size_t begin = 0, end = subject.size();
  while (begin < end && isBlank(subject[begin])) ++begin;
  while (end > begin && isBlank(subject[end - 1])) --end;
  std::basic_string_view<CharT> s = subject.substr(begin, end - begin);
  int count = 0;
  auto add = [&count](long long n) { count = static_cast<int>(std::min<long long>(MaxReplyCount, count + n)); };
  for (;;) {
    if (s.size() < 3 || (s[0] != CharT('R') && s[0] != CharT('r')) || (s[1] != CharT('E') && s[1] != CharT('e')))
      break;
    size_t next;
    if (s[2] == CharT(':')) {
      add(1);
      next = 3;
    } else if (s[2] == CharT('^')) {
      size_t p = 3;
      long long n = 0;
      while (p < s.size() && s[p] >= CharT('0') && s[p] <= CharT('9')) {
        n = std::min<long long>(MaxReplyCount, n * 10 + (s[p] - CharT('0')));
        ++p;
      }
      if (p == 3 || p >= s.size() || s[p] != CharT(':')) break;
      add(n);
      next = p + 1;
    } else {
      break;
    }
    while (next < s.size() && isBlank(s[next])) ++next;
    s.remove_prefix(next);
  }
  return {std::basic_string<CharT>(s), count};
}

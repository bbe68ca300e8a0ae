#include "ui/main/ListDates.h"

#include <cstdio>
#include <ctime>

#include "ui/common/MainTexts.h"

namespace {
std::tm Calendar(uint32_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Digits(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return Ascii(buffer);
}

// The day's name in the current language; Sunday is day 1.
std::u16string DayName(const char* list, int weekday) {
  return MainMessages().Msg(list + std::to_string(weekday + 1));
}

size_t RunLength(std::u16string_view p, size_t i) {
  size_t n = 1;
  while (i + n < p.size() && (p[i + n] | 0x20) == (p[i] | 0x20)) ++n;
  return n;
}
}  // namespace

std::u16string ColumnDateText(uint32_t localSeconds) {
  if (localSeconds == 0) return u"?";
  return FormatDatePattern(DatePattern("DATETIME_Column"), localSeconds);
}

std::string RelativeDateKey(uint32_t localSeconds, uint32_t nowLocalSeconds) {
  int64_t days = static_cast<int64_t>(localSeconds / 86400) - static_cast<int64_t>(nowLocalSeconds / 86400);
  if (days == 1) return "DATETIME_Tomorrow";
  if (days == 0) return "DATETIME_Today";
  if (days == -1) return "DATETIME_Yesterday";
  if (days == -2) return "DATETIME_DBYesterday";
  if (days > -7 && days < 7) return "DATETIME_Weekday";
  return "DATETIME_General";
}

std::u16string DatePattern(std::string_view key) { return MainMessages().Msg(key); }

std::u16string FormatDatePattern(std::u16string_view p, uint32_t localSeconds) {
  const std::tm tm = Calendar(localSeconds);
  std::u16string out;
  bool afterHour = false;
  for (size_t i = 0; i < p.size();) {
    char16_t c = p[i];
    if (c == u'\'' || c == u'"') {
      // A literal opened with one quote and closed with the other (as in the
      // built-in "Vorgestern" pattern) ends there too.
      size_t end = p.find(c, i + 1);
      if (end == std::u16string_view::npos) end = p.find(c == u'\'' ? u'"' : u'\'', i + 1);
      if (end == std::u16string_view::npos) end = p.size();
      out.append(p.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t n = RunLength(p, i);
    switch (c | 0x20) {
      case u'h': out += Digits(tm.tm_hour, n >= 2 ? 2 : 1); afterHour = true; break;
      case u'n': out += Digits(tm.tm_min, n >= 2 ? 2 : 1); break;
      case u'm':
        out += afterHour ? Digits(tm.tm_min, n >= 2 ? 2 : 1) : Digits(tm.tm_mon + 1, n >= 2 ? 2 : 1);
        afterHour = false;
        break;
      case u'd':
        if (n >= 4) out += DayName("LongDayNames", tm.tm_wday);
        else if (n == 3) out += DayName("ShortDayNames", tm.tm_wday);
        else out += Digits(tm.tm_mday, n);
        break;
      case u'y': out += n >= 4 ? Digits(tm.tm_year + 1900, 4) : Digits(tm.tm_year % 100, 2); break;
      default: out.append(p.substr(i, n)); break;
    }
    i += n;
  }
  return out;
}

std::u16string RelativeDateText(uint32_t localSeconds, uint32_t nowLocalSeconds, bool compact) {
  if (localSeconds == 0) return u"?";
  std::string key = RelativeDateKey(localSeconds, nowLocalSeconds);
  if (compact) key = "SHORT_" + key;
  return FormatDatePattern(DatePattern(key), localSeconds);
}

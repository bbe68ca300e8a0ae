#include "msgbase/model/MsgTime.h"

#include "msgbase/model/MessageLines.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

using namespace std::chrono;

constexpr int64_t SecondsPerDay = 86400;

int64_t ToEpochSeconds(const TMsgDateTime& t) {
  sys_days days{year{t.Year} / month{static_cast<unsigned>(t.Month)} / day{static_cast<unsigned>(t.Day)}};
  return static_cast<int64_t>(days.time_since_epoch().count()) * SecondsPerDay + t.Hour * 3600 +
         t.Minute * 60 + t.Second;
}

TMsgDateTime FromEpochSeconds(int64_t s) {
  int64_t days = s >= 0 ? s / SecondsPerDay : -((-s + SecondsPerDay - 1) / SecondsPerDay);
  int64_t rest = s - days * SecondsPerDay;
  year_month_day ymd{sys_days{std::chrono::days{days}}};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

std::tm ToTm(const TMsgDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.Year - 1900;
  tm.tm_mon = t.Month - 1;
  tm.tm_mday = t.Day;
  tm.tm_hour = t.Hour;
  tm.tm_min = t.Minute;
  tm.tm_sec = t.Second;
  tm.tm_isdst = -1;
  return tm;
}

TMsgDateTime FromTm(const std::tm& tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool IsDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return !s.empty();
}

}  // namespace

bool IsValidDateTime(const TMsgDateTime& t) {
  if (t.Year < 1 || t.Year > 9999 || t.Month < 1 || t.Month > 12) return false;
  year_month_day ymd{year{t.Year} / month{static_cast<unsigned>(t.Month)} /
                     day{static_cast<unsigned>(t.Day < 1 ? 0 : t.Day)}};
  return ymd.ok() && t.Hour >= 0 && t.Hour < 24 && t.Minute >= 0 && t.Minute < 60 &&
         t.Second >= 0 && t.Second < 60;
}

uint32_t DateTimeToUnix(const TMsgDateTime& t) {
  if (!IsValidDateTime(t)) return 0;
  int64_t s = ToEpochSeconds(t);
  if (s < 0 || s > UINT32_MAX) return 0;
  return static_cast<uint32_t>(s);
}

TMsgDateTime UnixToDateTime(uint32_t seconds) { return FromEpochSeconds(seconds); }

TMsgDateTime AddMinutes(const TMsgDateTime& t, int64_t minutes) {
  if (!IsValidDateTime(t)) return t;
  return FromEpochSeconds(ToEpochSeconds(t) + minutes * 60);
}

int DayOfWeek(const TMsgDateTime& t) {
  sys_days days{year{t.Year} / month{static_cast<unsigned>(t.Month)} / day{static_cast<unsigned>(t.Day)}};
  return static_cast<int>(weekday{days}.c_encoding());
}

TMsgDateTime LocalToUtc(const TMsgDateTime& t) {
  if (!IsValidDateTime(t)) return t;
  std::tm tm = ToTm(t);
  time_t s = std::mktime(&tm);
  std::tm out{};
  if (s == static_cast<time_t>(-1) || !gmtime_r(&s, &out)) return t;
  return FromTm(out);
}

TMsgDateTime UtcToLocal(const TMsgDateTime& t) {
  if (!IsValidDateTime(t)) return t;
  time_t s = static_cast<time_t>(ToEpochSeconds(t));
  std::tm out{};
  if (!localtime_r(&s, &out)) return t;
  return FromTm(out);
}

TMsgDateTime NowLocal() {
  time_t s = std::time(nullptr);
  std::tm out{};
  localtime_r(&s, &out);
  return FromTm(out);
}

int UtcOffsetMinutes() {
  time_t s = std::time(nullptr);
  std::tm out{};
  localtime_r(&s, &out);
  return static_cast<int>(out.tm_gmtoff / 60);
}

std::optional<int> ParseTzutc(std::string_view value) {
  value = TrimBlanks(value);
  int sign = 1;
  if (value.size() == 5 && (value[0] == '-' || value[0] == '+')) {
    sign = value[0] == '-' ? -1 : 1;
    value.remove_prefix(1);
  }
  if (value.size() != 4 || !IsDigits(value)) return std::nullopt;
  int hours = (value[0] - '0') * 10 + (value[1] - '0');
  int minutes = (value[2] - '0') * 10 + (value[3] - '0');
  return sign * (hours * 60 + minutes);
}

std::string FormatTzutc(int minutes) {
  std::string sign = minutes < 0 ? "-" : "";
  int magnitude = minutes < 0 ? -minutes : minutes;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d%02d", magnitude / 60 % 100, magnitude % 60);
  return sign + digits;
}

/*
 * Formats with snprintf and fixed English names, so the output depends on no locale.
 */
#include "core/DateFormat.h"

#include <array>
#include <cstdio>
#include <strings.h>

namespace {
constexpr std::array<const char*, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}

const char* ShortMonthName(int month) {
  return month >= 1 && month <= 12 ? MonthNames[month - 1] : "";
}

int MonthFromShortName(const std::string& name) {
  for (size_t i = 0; i < MonthNames.size(); ++i)
    if (strcasecmp(name.c_str(), MonthNames[i]) == 0) return static_cast<int>(i) + 1;
  return 0;
}

std::string FormatShortDate(const std::tm& t) {
  char text[16];
  // Each field is taken modulo 100 so that it fits two digits. tm_year 124 (2024) gives "24", and
  // adding 100 keeps a year before 1900 non-negative: -1 gives "99".
  std::snprintf(text, sizeof text, "%02d.%02d.%02d", t.tm_mday % 100, (t.tm_mon + 1) % 100,
                ((t.tm_year % 100) + 100) % 100);
  return text;
}

std::string FormatLongTime(const std::tm& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
  return text;
}

std::string FormatIsoDateTime(const std::tm& t) {
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return text + FormatLongTime(t);
}

std::string ReportLinePrefix(const std::tm& t) { return FormatIsoDateTime(t) + "  "; }

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

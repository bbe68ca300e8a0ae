/*
 * Formats a fixed time under a German locale and expects English month names and fixed dd.mm.yy,
 * hh:mm:ss and report-line forms regardless of that locale.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "core/DateFormat.h"

TEST(DateFormat, EnglishMonthsAndShortDateWhateverTheLocale) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 126 prints as 26 and month 2 prints as
  // 03.
  t.tm_year = 126;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  EXPECT_EQ(FormatShortDate(t), "07.03.26");
  EXPECT_EQ(FormatLongTime(t), "09:05:03");
  EXPECT_EQ(ReportLinePrefix(t), "2026-03-07 09:05:03  ");
  EXPECT_STREQ(ShortMonthName(3), "Mar");
  EXPECT_STREQ(ShortMonthName(12), "Dec");
  EXPECT_STREQ(ShortMonthName(13), "");
  EXPECT_EQ(MonthFromShortName("may"), 5);
  EXPECT_EQ(MonthFromShortName("Mai"), 0);
  t.tm_year = 99;
  EXPECT_EQ(FormatShortDate(t), "07.03.99");
  std::setlocale(LC_ALL, "C");
}

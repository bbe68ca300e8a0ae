#include "ui/main/ListDates.h"

#include <gtest/gtest.h>

namespace {
constexpr uint32_t Day = 86400;
// 2024-03-15 (a Friday) 14:05:09 as local wall-time seconds.
constexpr uint32_t Friday = 1710511509;
}  // namespace

TEST(ListDatesTest, ColumnDatesFollowTheBuiltInPattern) {
  EXPECT_EQ(ColumnDateText(Friday), u"15.03.2024 14:05");
  EXPECT_EQ(ColumnDateText(0), u"?");
}

TEST(ListDatesTest, RelativeRulesPickTheirPattern) {
  struct Case {
    int64_t Offset;
    const char* Key;
    std::u16string Compact;
  } cases[] = {
      {Day, "DATETIME_Tomorrow", u"Tomorrow 14:05"}, {0, "DATETIME_Today", u"14:05"},
      {-Day, "DATETIME_Yesterday", u"Yesterday 14:05"}, {-2 * int64_t(Day), "DATETIME_DBYesterday", u"Fr 14:05"},
      {-4 * int64_t(Day), "DATETIME_Weekday", u"Fr 14:05"}, {-30 * int64_t(Day), "DATETIME_General", u"2024-03-15"},
  };
  for (const auto& c : cases) {
    uint32_t now = static_cast<uint32_t>(Friday - c.Offset);
    EXPECT_EQ(RelativeDateKey(Friday, now), c.Key);
    EXPECT_EQ(RelativeDateText(Friday, now, true), c.Compact) << c.Key;
  }
  EXPECT_EQ(RelativeDateText(Friday, Friday, false), u"Heute, 14:05 Uhr");
  EXPECT_EQ(RelativeDateText(Friday, Friday + Day, false), u"Gestern, 14:05 Uhr");
  EXPECT_EQ(RelativeDateText(Friday, Friday + 2 * Day, false), u"Vorgestern, 14:05 Uhr");
  EXPECT_EQ(RelativeDateText(Friday, Friday + 5 * Day, false), u"Freitag, 14:05 Uhr");
  EXPECT_EQ(RelativeDateText(Friday, Friday + 50 * Day, false), u"Fr, 15.03.2024 14:05 Uhr");
}

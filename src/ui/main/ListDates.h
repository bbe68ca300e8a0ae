#pragma once
// Dates of the message list: the columns show one fixed pattern of the
// current language ("DATETIME_Column": "dd.mm.yyyy hh:nn" in German,
// "yyyy-mm-dd hh:nn" in English; "?" for no date); rows and the compact list use the
// relative rules (today, yesterday, weekday ...) with date-time patterns of
// the classic form: hh, nn/mm (minutes after hh), dd, ddd, dddd, mm, yy,
// yyyy, and text in single or double quotes taken literally. Patterns and
// day names are texts of the main window's message list (MainTexts.h), so
// they follow the current language.
#include <cstdint>
#include <string>
#include <string_view>

// Times are local wall-time seconds (HeaderText.h).
std::u16string ColumnDateText(uint32_t localSeconds);

// The key of the rule that applies to `localSeconds` seen on the day of
// `nowLocalSeconds`: "DATETIME_Tomorrow", "_Today", "_Yesterday",
// "_DBYesterday", "_Weekday" (less than seven days away) or "_General".
std::string RelativeDateKey(uint32_t localSeconds, uint32_t nowLocalSeconds);
// The pattern of such a key, or of the key with "SHORT_" before it, in the
// current language.
std::u16string DatePattern(std::string_view key);
std::u16string FormatDatePattern(std::u16string_view pattern, uint32_t localSeconds);
// Pattern chosen by the rules; `compact` selects the "SHORT_" patterns.
std::u16string RelativeDateText(uint32_t localSeconds, uint32_t nowLocalSeconds, bool compact);

#pragma once
// Calendar date-times of messages and their conversion to and from the Unix
// seconds that message headers store, time zones and the TZUTC kludge value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A calendar date and time without a time zone. All zero is "no date".
struct TMsgDateTime {
  int Year = 0;
  int Month = 0;  // 1-12
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  friend bool operator==(const TMsgDateTime&, const TMsgDateTime&) = default;
};

bool IsValidDateTime(const TMsgDateTime& t);
// Seconds since 1970-01-01 00:00; 0 when `t` is invalid or outside what an
// unsigned 32-bit field holds (1970 to 2106).
uint32_t DateTimeToUnix(const TMsgDateTime& t);
TMsgDateTime UnixToDateTime(uint32_t seconds);
// `t` moved by a number of minutes (negative: earlier); invalid stays invalid.
TMsgDateTime AddMinutes(const TMsgDateTime& t, int64_t minutes);
// 0 = Sunday ... 6 = Saturday; `t` must be valid.
int DayOfWeek(const TMsgDateTime& t);

// Conversion by the system's time-zone rules for that date.
TMsgDateTime LocalToUtc(const TMsgDateTime& t);
TMsgDateTime UtcToLocal(const TMsgDateTime& t);
TMsgDateTime NowLocal();
// Current offset of local time from UTC in minutes, daylight saving included.
int UtcOffsetMinutes();

// Offset in minutes of a TZUTC kludge value ("0100", "+0100", "-0030"):
// an optional sign and four digits hhmm; anything else gives no offset.
std::optional<int> ParseTzutc(std::string_view value);
// The TZUTC value of an offset: "0100", "-0500", "-0030".
std::string FormatTzutc(int minutes);

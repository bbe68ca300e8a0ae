#pragma once
// The program's fixed date conventions, whatever the system language:
// English month abbreviations, date separator ".", short date "dd.mm.yy",
// long time "hh:mm:ss". Formatting never touches the process locale.
#include <ctime>
#include <string>

// "Jan" ... "Dec" for 1 ... 12; an empty text for any other number.
const char* ShortMonthName(int month);
// 1 ... 12 for "Jan" ... "Dec" (case ignored), 0 when the text is no month.
int MonthFromShortName(const std::string& name);
std::string FormatShortDate(const std::tm& t);
std::string FormatLongTime(const std::tm& t);
// "yyyy-mm-dd hh:mm:ss" (ISO 8601): the one date form of the program's
// console output, so report, session log and messages agree.
std::string FormatIsoDateTime(const std::tm& t);
// The prefix of a report line: FormatIsoDateTime, two blanks.
std::string ReportLinePrefix(const std::tm& t);
// The current local time.
std::tm LocalNow();

// Date-time values of the old run time: a 64-bit real whose whole part counts days, with
// 1 January of the year 1 as day 1 (Gregorian calendar throughout), and whose fraction is the time
// of day (0.5 is noon).
#pragma once

#include <cstdint>
#include <string>

namespace base {

using TDateTime = double;

// Day of a date. Raises EConvertError "Invalid argument to date encode" unless year is 1 to 9999,
// month 1 to 12 and day 1 to the length of the month.
TDateTime EncodeDate(int year, int month, int day);

// Fraction of a day. Raises EConvertError "Invalid argument to time encode" unless hour is 0 to 23,
// minute and second 0 to 59 and msec 0 to 999.
TDateTime EncodeTime(int hour, int minute, int second, int msec);

void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);

// The computer's local date (whole days) and local date and time.
TDateTime Date();
TDateTime Now();

// Formats of the standard date-time text.
extern std::string ShortDateFormat;  // "yyyy-mm-dd"
extern std::string LongTimeFormat;   // "hh:nn:ss"

// Date-time text with a format of the run time: "d", "dd", "m", "mm", "yy", "yyyy", "h", "hh",
// "n", "nn", "s", "ss"; other characters are copied.
std::string FormatDateTime(const std::string& format, TDateTime dt);

// The standard date-time text: the date in the short date format, a blank, the time in the long
// time format.
std::string DateTimeToStr(TDateTime dt);

}  // namespace base

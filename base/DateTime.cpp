/*
 * Converts between calendar fields and a day count held in a double, and formats such values.
 * Encoding checks its fields and throws, while decoding first passes the value through Sane, so it
 * accepts any double. The date comes from the floor of the value and the time from what remains
 * above that floor; Now adds the two encodings, and FormatDateTime decodes both before it walks
 * the format.
 */
#include "base/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "base/Exceptions.h"

namespace base {

namespace ch = std::chrono;

// Both formats are writable globals that DateTimeToStr reads on each call, so a change shows in
// the next text it builds.
std::string ShortDateFormat = "yyyy-mm-dd";
std::string LongTimeFormat = "hh:nn:ss";

namespace {
// Day number of 1 January of the year 1 in the system clock's day count, less one.
const int64_t kDayOffset =
    ch::sys_days(ch::year{1} / ch::January / 1).time_since_epoch().count() - 1;
}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
    const ch::year_month_day ymd{ch::year{year}, ch::month{static_cast<unsigned>(month)},
                                 ch::day{static_cast<unsigned>(day)}};
    // The plain ranges are tested on the int arguments because chrono's month and day need not
    // preserve values above 255; ymd.ok() then catches days the month lacks, such as 30 February.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || !ymd.ok())
        throw EConvertError("Invalid argument to date encode");
    // 1 January 1970 is 0 in the system clock's count and kDayOffset is -719163, so that date
    // encodes as 719163.
    return static_cast<double>(ch::sys_days(ymd).time_since_epoch().count() - kDayOffset);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        throw EConvertError("Invalid argument to time encode");
    // The largest time, 23:59:59.999, stays below 1, so adding it to a whole day leaves the day
    // unchanged. Noon is 43200000 / 86400000 = 0.5.
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

namespace {
// Values outside the years 1 to 9999 (and non-numbers) decode as day 0.
TDateTime Sane(TDateTime dt) {
    // Day 3652059 is 31 December 9999, so the upper bound admits that day up to its last moment.
    return std::isfinite(dt) && dt > -1.0 && dt < 3652060.0 ? dt : 0;
}
}  // namespace

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    dt = Sane(dt);
    const int64_t days = static_cast<int64_t>(std::floor(dt));
    const ch::year_month_day ymd{ch::sys_days{ch::days{days + kDayOffset}}};
    year = static_cast<int>(ymd.year());
    month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec) {
    dt = Sane(dt);
    double frac = dt - std::floor(dt);
    int64_t ms = std::llround(frac * 86400000.0);
    // A fraction within half a millisecond of midnight rounds up to a full day. DecodeDate takes
    // the floor and would not move to the next date, so the time is held at 23:59:59.999 instead
    // of wrapping to 00:00.
    if (ms >= 86400000) ms = 86399999;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

TDateTime Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto now = ch::system_clock::now();
    const int msec = static_cast<int>(
        ch::duration_cast<ch::milliseconds>(now.time_since_epoch()).count() % 1000);
    // The tm fields count years from 1900 and months from 0. A leap second arrives as 60, which
    // EncodeTime would reject, so it is held at 59.
    return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
           EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, msec);
}

TDateTime Date() {
    return std::floor(Now());
}

std::string FormatDateTime(const std::string& format, TDateTime dt) {
    int y = 1, mo = 1, d = 1, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, mi, s, ms);
    auto two = [](int v) {
        std::string r = std::to_string(v);
        return r.size() < 2 ? std::string(1, '0') + r : r;
    };
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        // Counts how often the letter c repeats from position i; setting bit 0x20 makes upper and
        // lower case match.
        auto run = [&](char c) {
            std::size_t n = 0;
            while (i + n < format.size() && (format[i + n] | 0x20) == c)
                ++n;
            return n;
        };
        const char c = static_cast<char>(format[i] | 0x20);
        std::size_t n =
            (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's') ? run(c) : 0;
        if (n == 0) {
            // Anything but a format letter is copied in its original case, one character at a
            // time.
            out += format[i++];
            continue;
        }
        i += n;
        switch (c) {
            case 'y': {
                std::string ys = std::to_string(y);
                if (ys.size() < 4) ys = std::string(4 - ys.size(), '0') + ys;
                // One or two letters give the last two digits and longer runs the full year: 2024
                // becomes "24" for "yy" and "2024" for "yyyy".
                out += n <= 2 ? ys.substr(ys.size() - 2) : ys;
                break;
            }
            // "m" is always the month; minutes have their own letter "n". For these fields a
            // single letter prints without padding, and two or more print at least two digits.
            case 'm':
                out += n == 1 ? std::to_string(mo) : two(mo);
                break;
            case 'd':
                out += n == 1 ? std::to_string(d) : two(d);
                break;
            case 'h':
                out += n == 1 ? std::to_string(h) : two(h);
                break;
            case 'n':
                out += n == 1 ? std::to_string(mi) : two(mi);
                break;
            case 's':
                out += n == 1 ? std::to_string(s) : two(s);
                break;
        }
    }
    return out;
}

std::string DateTimeToStr(TDateTime dt) {
    return FormatDateTime(ShortDateFormat, dt) + " " + FormatDateTime(LongTimeFormat, dt);
}

}  // namespace base

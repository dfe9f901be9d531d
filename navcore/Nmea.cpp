#include "navcore/Nmea.h"

#include <algorithm>
#include <limits>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "navcore/Types.h"

namespace navcore {

namespace {

constexpr std::size_t kMaxSentence = 255;  // a sentence is a short string
constexpr int16_t kNoComma = 255;          // comma position taken when the rest holds none

// The run time's substring: count characters from the 1-based position pos, empty when pos lies
// beyond the end.
std::string_view Copy(std::string_view s, std::size_t pos, std::size_t count) {
    if (pos < 1 || pos > s.size()) return {};
    return s.substr(pos - 1, count);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view s) {
    for (const char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

int32_t DigitsValue(std::string_view s) {
    int32_t v = 0;
    for (const char c : s)
        v = v * 10 + (c - '0');
    return v;
}

// A coordinate field of degDigits digits of degrees, two of minutes, a point and one or more
// decimals of minutes. Fewer than three decimals are filled with zeros; more are rounded to the
// nearest thousandth of a minute, a half upwards. Only the fourth decimal decides the rounding
// (the ones after it are merely checked to be digits), so a field of any length is safe: the
// magnitude stays below (10^degDigits) degrees plus 100 minutes. Any other shape gives 0.
int32_t ParseCoord(std::string_view f, std::size_t degDigits, bool positive) {
    const std::size_t point = degDigits + 2;  // 0-based index of the point
    if (f.size() < point + 2 || f[point] != '.') return 0;
    const std::string_view whole = f.substr(0, point);
    const std::string_view decimals = f.substr(point + 1);
    if (!AllDigits(whole) || !AllDigits(decimals)) return 0;

    const int32_t deg = DigitsValue(whole.substr(0, degDigits));
    int32_t thou = DigitsValue(whole.substr(degDigits)) * 1000;
    int32_t scale = 100;
    for (std::size_t i = 0; i < 3; ++i, scale /= 10)
        if (i < decimals.size()) thou += (decimals[i] - '0') * scale;
    if (decimals.size() > 3 && decimals[3] >= '5') ++thou;  // the carry runs on through the sum

    // Deg * 60000 + Thou, as UnpackCoord adds the packed parts. Computed here in 32 bits: the
    // packed record's byte and word would wrap degrees above 255 and minute texts above 65.535.
    const int32_t value = deg * kUnitsPerDegree + thou;
    return positive ? value : -value;
}

// Integer of a group of the time or date field, with the run time's conversion.
bool GroupValue(std::string_view f, std::size_t pos, int32_t& value) {
    return base::TryStrToInt(Copy(f, pos, 2), value);
}

}  // namespace

std::string NextField(std::string_view s, int16_t& pos) {
    s = s.substr(0, kMaxSentence);
    // Positions below 1 hold no characters.
    const std::string_view rest =
        pos >= 1 ? Copy(s, static_cast<std::size_t>(pos), kMaxSentence) : std::string_view{};
    const std::size_t comma = rest.find(',');
    const int16_t p = comma == std::string_view::npos ? kNoComma : static_cast<int16_t>(comma + 1);
    const std::string field(rest.substr(0, static_cast<std::size_t>(p - 1)));
    // The cursor stops at the largest position instead of wrapping: a wrapped cursor would come
    // back into the sentence and hand out its fields again.
    constexpr int16_t kMaxPos = std::numeric_limits<int16_t>::max();
    pos = pos > kMaxPos - p ? kMaxPos : static_cast<int16_t>(pos + p);
    return field;
}

base::TDateTime ParseTime(std::string_view field) {
    int32_t h = 0, m = 0, s = 0;
    if (!GroupValue(field, 1, h) || !GroupValue(field, 3, m) || !GroupValue(field, 5, s)) return 0;
    try {
        return base::EncodeTime(h, m, s, 0);
    } catch (const base::Exception&) {
        return 0;
    }
}

base::TDateTime ParseDate(std::string_view field) {
    int32_t d = 0, m = 0, y = 0;
    if (!GroupValue(field, 1, d) || !GroupValue(field, 3, m) || !GroupValue(field, 5, y)) return 0;
    // Two digits of the year within the GPS era: 80 to 99 are 1980 to 1999, 00 to 79 are 2000 to
    // 2079. A group outside 0 to 99 (a sign, as in "2208-1") is no year.
    if (y < 0 || y > 99) return 0;
    y += y < 80 ? 2000 : 1900;
    try {
        return base::EncodeDate(y, m, d);
    } catch (const base::Exception&) {
        return 0;
    }
}

int32_t ParseLat(std::string_view field, std::string_view hemisphere) {
    return ParseCoord(field, 2, !hemisphere.empty() && hemisphere[0] == 'N');
}

int32_t ParseLon(std::string_view field, std::string_view hemisphere) {
    return ParseCoord(field, 3, !hemisphere.empty() && hemisphere[0] == 'E');
}

uint8_t NmeaChecksum(std::string_view s) {
    // The range ends before the first "*" of the whole text, even one in the place of the "$".
    const std::size_t end = std::min(s.find('*'), s.size());
    uint8_t sum = 0;
    for (std::size_t i = 1; i < end; ++i)
        sum ^= static_cast<uint8_t>(s[i]);
    return sum;
}

std::string AddChecksum(std::string_view s) {
    return std::string(s) + "*" + base::IntToHex(NmeaChecksum(s), 2);
}

}  // namespace navcore

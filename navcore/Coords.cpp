#include "navcore/Coords.h"

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Rounding.h"
#include "navcore/NavMath.h"

namespace navcore {

namespace {

constexpr char kDegreeSign = '\xB0';

// The first `room` characters of s: what a short-string variable of that size keeps.
std::string Cut(std::string s, std::size_t room) {
    if (s.size() > room) s.resize(room);
    return s;
}

// Zero-filled clock field: the decimal text of n in `room` characters, padded to 2.
std::string ClockField(int32_t n, std::size_t room) {
    std::string s = Cut(base::IntToStr(n), room);
    PadLeft(s, '0', 2);
    return s;
}

}  // namespace

TPackedCoord PackCoord(int32_t value) {
    // 64 bits so that the most negative value has a magnitude; Deg keeps its low 8 bits.
    const int64_t mag = value < 0 ? -int64_t{value} : int64_t{value};
    TPackedCoord p;
    p.Deg = static_cast<uint8_t>(mag / kUnitsPerDegree);
    p.Thou = static_cast<uint16_t>(mag % kUnitsPerDegree);
    p.Neg = value < 0 ? 1 : 0;
    return p;
}

int32_t UnpackCoord(TPackedCoord p) {
    const int32_t whole = int32_t{p.Deg} * kUnitsPerDegree;
    return p.Neg == 0 ? whole + p.Thou : -whole - p.Thou;
}

std::string PackedToEditText(TPackedCoord p, bool isLat) {
    std::string s = base::IntToStr(p.Thou);
    PadLeft(s, '0', 5);
    s.insert(0, base::IntToStr(p.Deg));
    PadLeft(s, '0', 8);
    if (isLat) {
        s += p.Neg != 0 ? 'S' : 'N';
    } else {
        s += p.Neg != 0 ? 'W' : 'E';
    }
    return s;
}

TPackedCoord EditTextToPacked(std::string_view text) {
    // Characters 1-3 and 4-8; a shorter text gives shorter groups.
    const std::string_view degText = text.substr(0, 3);
    const std::string_view thouText = text.size() > 3 ? text.substr(3, 5) : std::string_view();
    TPackedCoord p;
    // Out-of-range groups (the masks admit 999 degrees and 99999) keep their low bits.
    p.Deg = static_cast<uint8_t>(base::StrToInt(degText));
    p.Thou = static_cast<uint16_t>(base::StrToInt(thouText));
    // Only an upper-case S or W is south or west; a text without a ninth character is north/east.
    p.Neg = text.size() >= 9 && (text[8] == 'S' || text[8] == 'W') ? 1 : 0;
    return p;
}

TPackedCoord TypedTextToPacked(std::string_view text, bool isLat, std::string_view field) {
    const TPackedCoord p = EditTextToPacked(text);
    // The groups as typed, before EditTextToPacked keeps only their low bits.
    const int32_t deg = base::StrToInt(text.substr(0, 3));
    const int32_t thou = base::StrToInt(text.size() > 3 ? text.substr(3, 5) : std::string_view());
    const std::string name(field);
    if (thou < 0 || thou >= 60000) {
        throw base::EConvertError(name + ": minutes must be under 60.");
    }
    // A typed text has at most 999 degrees: the value fits in 32 bits.
    if (deg < 0 || !CoordWithinLimit(deg * kUnitsPerDegree + thou, isLat)) {
        throw base::EConvertError(CoordLimitMessage(field, isLat));
    }
    const char letter = text.size() >= 9 ? text[8] : ' ';
    const bool ok = isLat ? (letter == 'N' || letter == 'S') : (letter == 'E' || letter == 'W');
    if (!ok) {
        throw base::EConvertError(name + ": the hemisphere must be " +
                                  (isLat ? "N or S." : "E or W."));
    }
    return p;
}

bool CoordWithinLimit(int32_t value, bool isLat) {
    // 64 bits: the most negative value has no 32-bit magnitude.
    const int64_t mag = value < 0 ? -int64_t{value} : int64_t{value};
    return mag <= int64_t{isLat ? 90 : 180} * kUnitsPerDegree;
}

std::string CoordLimitMessage(std::string_view field, bool isLat) {
    return std::string(field) + ": " +
           (isLat ? "a latitude is at most 90" : "a longitude is at most 180") + kDegreeSign + ".";
}

std::string CoordDisplay(TPackedCoord p, bool isLat) {
    std::string deg;
    if (isLat) {
        deg = base::IntText(p.Deg, 2);
    } else {
        deg = base::IntText(p.Deg, 3);
        TrimBlanks(deg);
        PadLeft(deg, '0', 3);
    }
    deg = Cut(deg, 3);
    const std::string minutes = Cut(base::FixedText(p.Thou / 1000.0L, 6, 3), 6);
    std::string suffix;
    if (isLat) {
        suffix = p.Neg != 0 ? " S" : " N";
    } else {
        suffix = p.Neg != 0 ? " W" : " E";
    }
    return Cut(deg + kDegreeSign + minutes + suffix, 12);
}

std::string CoordText(int32_t value, bool isLat) {
    return Cut(CoordDisplay(PackCoord(value), isLat), 12);
}

void TrimBlanks(std::string& s) {
    const std::size_t last = s.find_last_not_of(' ');
    if (last == std::string::npos) {
        s.clear();
        return;
    }
    s.erase(last + 1);
    s.erase(0, s.find_first_not_of(' '));
}

namespace {
bool IsControlChar(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}
}  // namespace

bool HoldsControlChar(std::string_view s) {
    for (char c : s)
        if (IsControlChar(c)) return true;
    return false;
}

std::string ShownText(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (IsControlChar(c)) c = ' ';
    return out;
}

void PadLeft(std::string& s, char ch, int width) {
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ch);
}

std::string IntToPadded(int32_t n, char ch, int width) {
    std::string s = Cut(base::IntToStr(n), 20);
    PadLeft(s, ch, width);
    return s;
}

std::string SecondsToHMS(int32_t secs) {
    if (secs >= 86400) secs = 86399;
    const std::string h = ClockField(base::Div(secs, 3600), 3);
    const std::string m = ClockField(base::Mod(base::Div(secs, 60), 60), 3);
    const std::string s = ClockField(base::Mod(secs, 60), 3);
    return h + ":" + m + ":" + s;
}

std::string SecondsText(int32_t secs) {
    const std::string h = ClockField(base::Div(secs, 3600), 4);
    const std::string m = ClockField(base::Div(base::Mod(secs, 3600), 60), 4);
    const std::string s = ClockField(base::Mod(secs, 60), 4);
    return h + ":" + m + ":" + s;
}

std::string RealText41(long double x) {
    return Cut(base::FixedText(x, 4, 1), 6);
}

std::string RealText52(long double thousandths, std::string_view suffix) {
    return Cut(base::FixedText(thousandths / 1000.0L, 5, 2), 6) + std::string(suffix);
}

std::string AngleText(long double rad, std::string_view suffix) {
    long double deg;
    try {
        deg = RadToDeg(rad);
    } catch (const base::Exception&) {
        // An angle beyond what a 6-byte real holds in degrees: shown from the extended value,
        // as the text never raises.
        deg = rad * 180.0L / kPi;
    }
    return Cut(base::FixedText(deg, 4, 1), 6) + std::string(suffix);
}

}  // namespace navcore

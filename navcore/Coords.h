// Position values and their texts: packed coordinates, the coordinate edit text (DDDMMmmmH), the
// coordinate display text, and the small text routines of the dashboard, dialogs and sentences.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/ShortString.h"
#include "navcore/Types.h"

namespace navcore {

TPackedCoord PackCoord(int32_t value);
int32_t UnpackCoord(TPackedCoord p);
// Nine characters DDDMMmmmH; the hemisphere letter from Neg and the latitude flag.
std::string PackedToEditText(TPackedCoord p, bool isLat);
// Raises base::EConvertError "'<group>' is not a valid integer value" when characters 1-3 or 4-8
// are not an integer.
TPackedCoord EditTextToPacked(std::string_view text);
// EditTextToPacked for a coordinate typed into a dialog. Refuses, with base::EConvertError whose
// message names the field and the limit, what EditTextToPacked would take silently: a latitude
// beyond 90 degrees, a longitude beyond 180, minutes of 60 or more, and a hemisphere letter
// other than N/S (isLat) or E/W. field is the user's name of the field ("Latitude").
TPackedCoord TypedTextToPacked(std::string_view text, bool isLat, std::string_view field);
// Whether a position value lies within 90 degrees of the equator (isLat) or 180 of the prime
// meridian.
bool CoordWithinLimit(int32_t value, bool isLat);
// "<field>: a latitude is at most 90°." or the same of a longitude and 180°: the message of a
// coordinate beyond its limit.
std::string CoordLimitMessage(std::string_view field, bool isLat);
// At most 12 characters: "50°30.000 N", "004° 5.250 W" (degree sign 0xB0).
std::string CoordDisplay(TPackedCoord p, bool isLat);
std::string CoordText(int32_t value, bool isLat);

// Trailing, then leading blanks (character 32 only) removed.
void TrimBlanks(std::string& s);
// Whether s holds a control character (bytes 0 to 31 and 127, NUL included): such a text is no
// plain file name, and would cut a path at its NUL or break the lines of a hint.
bool HoldsControlChar(std::string_view s);
// s as a control shows it: every control character (see HoldsControlChar) a blank. For texts
// read from files (waypoint texts) that hints, the dashboard and tables show; the stored text
// keeps its bytes.
std::string ShownText(std::string_view s);
// ch put in front of s until it has width characters.
void PadLeft(std::string& s, char ch, int width);
// The same on short-string variables; the result is cut to the variable's maximum.
template <std::size_t N>
void TrimBlanks(base::ShortString<N>& s) {
    std::string t = s.str();
    TrimBlanks(t);
    s = t;
}
template <std::size_t N>
void PadLeft(base::ShortString<N>& s, char ch, int width) {
    std::string t = s.str();
    PadLeft(t, ch, width);
    s = t;
}
std::string IntToPadded(int32_t n, char ch, int width);
// hh:mm:ss, capped at 23:59:59.
std::string SecondsToHMS(int32_t secs);
// hh:mm:ss without a cap.
std::string SecondsText(int32_t secs);
std::string RealText41(long double x);
// x / 1000 with 2 decimals in width 5, room 6, then the suffix.
std::string RealText52(long double thousandths, std::string_view suffix);
// Degrees with 1 decimal in width 4, room 6, then the suffix.
std::string AngleText(long double rad, std::string_view suffix);

}  // namespace navcore

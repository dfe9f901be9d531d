/*
 * Runs the coordinate and text routines of navcore over tables of cases. A position value counts
 * thousandths of a minute, 60000 to the degree, positive to the north and east; the tests take it
 * to its packed form, from there to the edit and display texts, and back. Further tables pin down
 * what becomes of text that is out of range, is no integer or breaks the limits of its kind. The
 * tests share nothing but constant data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/Exceptions.h"
#include "base/ShortString.h"
#include "navcore/Coords.h"
#include "navcore/NavMath.h"

namespace {

using navcore::TPackedCoord;

// One position value in its three forms.
struct CoordCase {
    int32_t value;
    bool isLat;
    // Whole degrees, thousandths of a minute and a sign flag: 245250 to the west is 4 * 60000 +
    // 5250, so {4, 5250, 1}. Zero carries flag 0 and therefore reads as N or E.
    TPackedCoord packed;
    // Three digits of degrees, five of thousandths of a minute, then the letter. Latitudes take
    // three degree digits as well, so 50 degrees north begins with 050.
    const char* edit;
    // Latitude degrees are filled with a blank to two characters, longitude degrees with zeros to
    // three. Minutes are filled with a blank to six characters, as in " 5.250".
    const char* display;
};

// A literal is split where a digit follows the degree sign: a hex escape takes in all hex digits
// after it, so "\xB030" would be read as one oversized character code. Rows with a blank after the
// sign need no split.
const CoordCase kCoordCases[] = {
    {0, true, {0, 0, 0}, "00000000N", " 0\xB0 0.000 N"},
    {0, false, {0, 0, 0}, "00000000E", "000\xB0 0.000 E"},
    {-1, true, {0, 1, 1}, "00000001S", " 0\xB0 0.001 S"},
    {-1, false, {0, 1, 1}, "00000001W", "000\xB0 0.001 W"},
    {5400000, true, {90, 0, 0}, "09000000N", "90\xB0 0.000 N"},
    {-5400000, true, {90, 0, 1}, "09000000S", "90\xB0 0.000 S"},
    {-10800000, false, {180, 0, 1}, "18000000W", "180\xB0 0.000 W"},
    {10800000, false, {180, 0, 0}, "18000000E", "180\xB0 0.000 E"},
    {3030000,
     true,
     {50, 30000, 0},
     "05030000N",
     "50\xB0"
     "30.000 N"},
    {-245250, false, {4, 5250, 1}, "00405250W", "004\xB0 5.250 W"},
    {-305123, true, {5, 5123, 1}, "00505123S", " 5\xB0 5.123 S"},
    {631500,
     false,
     {10, 31500, 0},
     "01031500E",
     "010\xB0"
     "31.500 E"},
    {59999,
     true,
     {0, 59999, 0},
     "00059999N",
     " 0\xB0"
     "59.999 N"},
    {60000, false, {1, 0, 0}, "00100000E", "001\xB0 0.000 E"},
};

TEST(Coords, PackEditAndDisplayForms) {
    for (const auto& c : kCoordCases) {
        SCOPED_TRACE(c.edit);
        const TPackedCoord p = navcore::PackCoord(c.value);
        EXPECT_EQ(p, c.packed);
        EXPECT_EQ(navcore::UnpackCoord(p), c.value);
        EXPECT_EQ(navcore::PackedToEditText(p, c.isLat), c.edit);
        // No isLat goes in here: the letter in the text alone decides the sign.
        EXPECT_EQ(navcore::EditTextToPacked(c.edit), c.packed);
        EXPECT_EQ(navcore::CoordDisplay(p, c.isLat), c.display);
        // The direct way from value to display must give the same text as PackCoord followed by
        // CoordDisplay.
        EXPECT_EQ(navcore::CoordText(c.value, c.isLat), c.display);
    }
}

TEST(Coords, UnpackTreatsAnyNegFlagAsSouthWest) {
    EXPECT_EQ(navcore::UnpackCoord({50, 30000, 0}), 3030000);
    EXPECT_EQ(navcore::UnpackCoord({50, 30000, 1}), -3030000);
    EXPECT_EQ(navcore::UnpackCoord({50, 30000, 0xFF}), -3030000);
    // The largest degrees and minutes the fields can hold, 8 and 16 bits wide, are added up
    // without a range check: 15300000 + 65535 = 15365535, negated by the flag 7.
    EXPECT_EQ(navcore::UnpackCoord({255, 65535, 7}), -(255 * 60000 + 65535));
    EXPECT_EQ(navcore::PackedToEditText({4, 5250, 2}, true), "00405250S");
    EXPECT_EQ(navcore::CoordDisplay({4, 5250, 2}, false), "004\xB0 5.250 W");
}

TEST(Coords, RoundTripBelow256Degrees) {
    // 15359999 is 255 degrees and 59.999 minutes, the largest value whose degrees still fit 8
    // bits. 60000 and its neighbours test the carry from minutes to degrees.
    for (int32_t v : {1, 59999, 60000, 60001, 123456, 15359999, -15359999, -60000, -7391120}) {
        EXPECT_EQ(navcore::UnpackCoord(navcore::PackCoord(v)), v) << v;
        // Passing true for longitudes does no harm to the round trip, since S and W both stand for
        // a negative value.
        EXPECT_EQ(navcore::UnpackCoord(navcore::EditTextToPacked(
                      navcore::PackedToEditText(navcore::PackCoord(v), true))),
                  v)
            << v;
    }
}

TEST(Coords, EditTextLetterAndOutOfRangeMinutes) {
    // Only a capital S or W makes the value negative; another letter, a small one or none leaves
    // it positive. The last row is one digit short: its minutes group is "3000", giving 50 * 60000
    // + 3000 = 3003000.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"05030000N", 3030000},   {"05030000n", 3030000}, {"05030000X", 3030000},
        {"05030000s", 3030000},   {"05030000w", 3030000}, {"05030000S", -3030000},
        {"05030000W", -3030000},  {"05061000N", 3061000}, {"05065535E", 3065535},
        {"25565535W", -15365535}, {"0503000", 3003000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(navcore::UnpackCoord(navcore::EditTextToPacked(c.text)), c.value) << c.text;
    }
    // Minutes beyond 59.999 are kept as they stand.
    EXPECT_EQ(navcore::EditTextToPacked("05061000N"), (TPackedCoord{50, 61000, 0}));
    // The masks admit 999 degrees and 99.999 minutes: the low 8 and 16 bits are kept.
    EXPECT_EQ(navcore::EditTextToPacked("99999999N"), (TPackedCoord{999 % 256, 99999 % 65536, 0}));
}

TEST(Coords, EditTextThatIsNoIntegerRaises) {
    // The message quotes the group that failed: characters 1 to 3 are the degrees, the next five
    // the minutes. "050" has good degrees but an empty minutes group, while the empty text already
    // fails on its degrees.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"0503000AN", "'3000A' is not a valid integer value"},
        {"X5030000N", "'X50' is not a valid integer value"},
        {"___30000N", "'___' is not a valid integer value"},
        {"050     N", "'     ' is not a valid integer value"},
        {"050", "'' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        try {
            navcore::EditTextToPacked(c.text);
            // Without this line a call that raises nothing would let the row pass.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const base::EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.text;
        }
    }
}

TEST(TextRoutines, TrimBlanks) {
    // Only the space character counts as a blank. A tab stays, and it also shields the spaces
    // behind it: "\tx \t" comes back unchanged.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"  ab c  ", "ab c"}, {"", ""}, {"   ", ""}, {"x", "x"}, {"\tx \t", "\tx \t"},
                 {" \tx\t ", "\tx\t"}};
    for (const auto& c : cases) {
        std::string s = c.in;
        navcore::TrimBlanks(s);
        EXPECT_EQ(s, c.out) << '"' << c.in << '"';
    }
    base::ShortString<8> ss = "  ab  ";
    navcore::TrimBlanks(ss);
    EXPECT_EQ(ss, "ab");
}

// Texts from files: a control character (NUL, CR, LF, tab, DEL) is no part of a plain name and
// shows as a blank; the degree sign and other bytes from 0x80 are texts like any other.
TEST(TextRoutines, ControlCharactersAreFoundAndShownAsBlanks) {
    using namespace std::string_literals;
    const struct {
        // A std::string with the s suffix keeps its length, so the text after the NUL in
        // "15.R\0TE" is part of the case; a const char* would end at the NUL.
        std::string in;
        bool control;
        std::string shown;
    } cases[] = {{"15.RTE", false, "15.RTE"},
                 {"15.R\0TE"s, true, "15.R TE"},
                 {"Buoy\r\nRed", true, "Buoy  Red"},
                 {"\tTab", true, " Tab"},
                 {"Del\x7F", true, "Del "},
                 {"\x1F", true, " "},
                 {"50\xB0 N \x80\xFF", false, "50\xB0 N \x80\xFF"},
                 {"", false, ""}};
    for (const auto& c : cases) {
        // The trace prints the shown form, so raw control characters do not reach the test log.
        EXPECT_EQ(navcore::HoldsControlChar(c.in), c.control) << c.shown;
        EXPECT_EQ(navcore::ShownText(c.in), c.shown);
    }
}

TEST(TextRoutines, PadLeftAndIntToPadded) {
    const struct {
        const char* in;
        char ch;
        int width;
        const char* out;
    } cases[] = {{"7", '0', 3, "007"},   {"1234", '0', 3, "1234"}, {"", ' ', 2, "  "},
                 {"abc", 'x', 3, "abc"}, {"5", '0', 0, "5"},       {"5", '0', -3, "5"}};
    // The width is a minimum: a text that is already as long stays whole, and a width of zero or
    // less changes nothing.
    for (const auto& c : cases) {
        std::string s = c.in;
        navcore::PadLeft(s, c.ch, c.width);
        EXPECT_EQ(s, c.out) << '"' << c.in << "\" to " << c.width;
    }
    // A short-string variable never grows past its maximum.
    base::ShortString<3> ss = "7";
    // Five characters, "00007", do not fit into three; the front is kept and the 7 is lost.
    navcore::PadLeft(ss, '0', 5);
    EXPECT_EQ(ss, "000");

    EXPECT_EQ(navcore::IntToPadded(5, '0', 3), "005");
    EXPECT_EQ(navcore::IntToPadded(42, '0', 4), "0042");
    EXPECT_EQ(navcore::IntToPadded(12345, '0', 3), "12345");
    // The minus sign counts towards the width and the filling goes in front of it, so "-5" gets a
    // single zero.
    EXPECT_EQ(navcore::IntToPadded(-5, '0', 3), "0-5");
    EXPECT_EQ(navcore::IntToPadded(INT32_MIN, ' ', 3), "-2147483648");
}

TEST(TextRoutines, ClockTexts) {
    // SecondsToHMS stops at 23:59:59, while SecondsText lets the hours run on but keeps only their
    // first four digits: INT32_MAX seconds are 596523 hours, 14 minutes and 7 seconds, shown as
    // 5965:14:07.
    const struct {
        int32_t secs;
        const char* capped;
        const char* uncapped;
    } cases[] = {
        {0, "00:00:00", "00:00:00"},           {65, "00:01:05", "00:01:05"},
        {3661, "01:01:01", "01:01:01"},        {86399, "23:59:59", "23:59:59"},
        {86400, "23:59:59", "24:00:00"},       {360000, "23:59:59", "100:00:00"},
        {36000000, "23:59:59", "1000:00:00"},  {360000000, "23:59:59", "1000:00:00"},
        {INT32_MAX, "23:59:59", "5965:14:07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(navcore::SecondsToHMS(c.secs), c.capped) << c.secs;
        EXPECT_EQ(navcore::SecondsText(c.secs), c.uncapped) << c.secs;
    }
}

TEST(TextRoutines, FixedPointTexts) {
    EXPECT_EQ(navcore::RealText41(12.34L), "12.3");
    EXPECT_EQ(navcore::RealText41(1.5L), " 1.5");
    EXPECT_EQ(navcore::RealText41(0), " 0.0");
    EXPECT_EQ(navcore::RealText41(-3.26L), "-3.3");
    // The number text has room for 6 characters and is cut, not rounded, to fit: "1234567.8"
    // becomes "123456".
    EXPECT_EQ(navcore::RealText41(1234567.8L), "123456");

    EXPECT_EQ(navcore::RealText52(1500, " nm"), " 1.50 nm");
    // 1234.567 is first rounded to "1234.57" and then cut to 6 characters, which drops the 7. The
    // unit text is added after the cut.
    EXPECT_EQ(navcore::RealText52(1234567, ""), "1234.5");
    EXPECT_EQ(navcore::RealText52(-250, "nm"), "-0.25nm");
    EXPECT_EQ(navcore::RealText52(0, " kn"), " 0.00 kn");

    // 0.001 radian is about 0.057 degrees, so the angle is 359.943 degrees and stays below 360.0
    // after rounding to one decimal.
    EXPECT_EQ(navcore::AngleText(navcore::kTwoPi - 0.001L, "\xB0"), "359.9\xB0");
    EXPECT_EQ(navcore::AngleText(navcore::kHalfPi, " T"), "90.0 T");
    EXPECT_EQ(navcore::AngleText(0, ""), " 0.0");
    EXPECT_EQ(navcore::AngleText(navcore::DegToRad(5.0L), "M"), " 5.0M");
    // The room of 6 characters cuts a long number text.
    EXPECT_EQ(navcore::AngleText(navcore::DegToRad(123456.0L), ""), "123456");
}

TEST(Coords, TypedTextIsCheckedForItsKind) {
    struct Case {
        const char* text;
        bool isLat;
        const char* error;  // nullptr: accepted
    };
    // The limits themselves are accepted, and one thousandth of a minute more is refused. Unlike
    // EditTextToPacked, this check wants the capital letter that belongs to the kind, so "s" and a
    // missing letter fail.
    const Case cases[] = {
        {"05030000N", true, nullptr},        {"09000000S", true, nullptr},
        {"18000000W", false, nullptr},       {"00459999E", false, nullptr},
        {"09000001N", true, "at most 90"},   {"09500000N", true, "at most 90"},
        {"18000001E", false, "at most 180"}, {"25000000E", false, "at most 180"},
        {"05060000N", true, "under 60"},     {"00099999E", false, "under 60"},
        {"05030000W", true, "N or S"},       {"00130000N", false, "E or W"},
        {"05030000s", true, "N or S"},       {"05030000", true, "N or S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.error == nullptr) {
            EXPECT_EQ(navcore::TypedTextToPacked(c.text, c.isLat, "Latitude").Deg,
                      navcore::EditTextToPacked(c.text).Deg);
        } else {
            try {
                navcore::TypedTextToPacked(c.text, c.isLat, "Latitude");
                ADD_FAILURE() << "accepted";
            } catch (const base::EConvertError& e) {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
                // Searching backwards from position 0 can match only at the start, so this checks
                // that the message begins with the caller's label. The label stays "Latitude" for
                // longitude rows too, as it is plain text independent of isLat.
                EXPECT_EQ(std::string(e.what()).rfind("Latitude: ", 0), 0u) << e.what();
            }
        }
    }
    // A group that is no integer keeps the conversion error.
    EXPECT_THROW(navcore::TypedTextToPacked("0A030000N", true, "Latitude"), base::EConvertError);
}

// Position values against the limits of a chart corner: 90° of latitude is 5400000 units,
// 180° of longitude 10800000.
TEST(Coords, CoordWithinLimit) {
    struct Case {
        int32_t value;
        bool isLat;
        bool within;
    };
    // 5400001 is too large for a latitude but fine as a longitude, so the flag must choose the
    // limit. INT32_MIN is included because its magnitude does not fit an int32_t: negating it
    // there to compare sizes would overflow.
    const Case cases[] = {
        {5400000, true, true},     {-5400000, true, true},   {5400001, true, false},
        {-5400001, true, false},   {0, true, true},          {10800000, false, true},
        {-10800000, false, true},  {10800001, false, false}, {-10800001, false, false},
        {5400001, false, true},    {INT32_MIN, true, false}, {INT32_MIN, false, false},
        {INT32_MAX, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.isLat ? " lat" : " long"));
        EXPECT_EQ(navcore::CoordWithinLimit(c.value, c.isLat), c.within);
    }
    EXPECT_EQ(navcore::CoordLimitMessage("Upper-left latitude", true),
              "Upper-left latitude: a latitude is at most 90\xB0.");
    EXPECT_EQ(navcore::CoordLimitMessage("Lower-right longitude", false),
              "Lower-right longitude: a longitude is at most 180\xB0.");
}

}  // namespace

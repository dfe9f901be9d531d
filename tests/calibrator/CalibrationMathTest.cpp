// The arithmetic of the calibration: the corner extrapolation, the register line, and the
// conversions between image pixels and positions.
#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "calibrator/CalibratorWindow.h"

namespace {

using calibrator::ExtrapolateLatitude;
using calibrator::ExtrapolateLongitude;

struct Corners {
    int32_t tlLat, brLat, tlLong, brLong;
};

Corners Extrapolate(int16_t x1, int16_t y1, int32_t p1, int32_t q1, int16_t x2, int16_t y2,
                    int32_t p2, int32_t q2, int16_t w, int16_t h) {
    Corners c{};
    ExtrapolateLatitude(y1, y2, p1, p2, h, c.tlLat, c.brLat);
    ExtrapolateLongitude(x1, x2, q1, q2, w, c.tlLong, c.brLong);
    return c;
}

// A 600 x 400 image, marker 1 at (150, 100) with 50°N 10°E, marker 2 at (450, 300) with
// 49°N 11°E.
TEST(CornerExtrapolation, WorkedExample) {
    const Corners c = Extrapolate(150, 100, 3000000, 600000, 450, 300, 2940000, 660000, 600, 400);
    EXPECT_EQ(c.tlLat, 3030000);  // 50°30.000' N
    EXPECT_EQ(c.brLat, 2910000);  // 48°30.000' N
    EXPECT_EQ(c.tlLong, 570000);  // 9°30.000' E
    EXPECT_EQ(c.brLong, 690000);  // 11°30.000' E
}

// The coordinates typed for the opposite markers exchange both pairings and give the same
// corners.
TEST(CornerExtrapolation, ExchangedMarkersGiveTheSameCorners) {
    const Corners c = Extrapolate(150, 100, 2940000, 660000, 450, 300, 3000000, 600000, 600, 400);
    EXPECT_EQ(c.tlLat, 3030000);
    EXPECT_EQ(c.brLat, 2910000);
    EXPECT_EQ(c.tlLong, 570000);
    EXPECT_EQ(c.brLong, 690000);
}

// Latitude and longitude are independent: a marker's row matters only for latitude.
TEST(CornerExtrapolation, MarkersExchangedInOneAxisOnly) {
    // Marker 1 is the lower one but carries the greater latitude; columns as in the example.
    const Corners c = Extrapolate(150, 300, 3000000, 600000, 450, 100, 2940000, 660000, 600, 400);
    EXPECT_EQ(c.tlLat, 3030000);
    EXPECT_EQ(c.brLat, 2910000);
    EXPECT_EQ(c.tlLong, 570000);
    EXPECT_EQ(c.brLong, 690000);
}

// Round works on the product r × D, halves to even: 0.5 × 1 -> 0, 0.5 × 3 -> 2, 0.5 × -1 -> 0.
struct RoundCase {
    int32_t d;         // p1 - p2
    int32_t expected;  // Round(0.5 × d)
};
class ExtrapolationRounding : public ::testing::TestWithParam<RoundCase> {};

TEST_P(ExtrapolationRounding, ProductRoundsHalfToEven) {
    const RoundCase rc = GetParam();
    // Rows 100 and 300 give r = 0.5; H = 400 gives s = 0.5.
    int32_t top = 0, bottom = 0;
    ExtrapolateLatitude(100, 300, 1000 + rc.d, 1000, 400, top, bottom);
    EXPECT_EQ(top, 1000 + rc.d + rc.expected);
    EXPECT_EQ(bottom, 1000 - rc.expected);
}
INSTANTIATE_TEST_SUITE_P(Halves, ExtrapolationRounding,
                         ::testing::Values(RoundCase{1, 0}, RoundCase{3, 2}, RoundCase{5, 2},
                                           RoundCase{7, 4}));

// A negative half: 0.5 × −1 = −0.5 rounds to 0. The pairing makes r negative here: marker 2 lies
// left of the image (nudged beyond its edge), so r = 100 / (−100 − 100) = −0.5 with E = 1.
TEST(CornerExtrapolation, NegativeHalfRoundsToZero) {
    int32_t left = 0, right = 0;
    ExtrapolateLongitude(100, -100, 1001, 1000, 100, left, right);
    EXPECT_EQ(left, 1001);   // 1001 + Round(−0.5)
    EXPECT_EQ(right, 1001);  // s = 200 / −200 = −1: 1000 − Round(−1)
    ExtrapolateLongitude(100, -100, 1003, 1000, 100, left, right);
    EXPECT_EQ(left, 1001);  // 1003 + Round(−1.5) = 1003 − 2
    EXPECT_EQ(right, 1003);
}

// r = 1 / 6 is kept as a 6-byte real, whose 40-bit significand rounds it up a little: r × 3 is
// then just above one half and rounds to 1 (in extended precision it would be 0).
TEST(CornerExtrapolation, QuotientHeldAsSixByteReal) {
    int32_t top = 0, bottom = 0;
    ExtrapolateLatitude(1, 7, 1003, 1000, 10, top, bottom);
    EXPECT_EQ(top, 1004);
    EXPECT_EQ(bottom, 998);  // s = 3 / 6 = 0.5 exactly; Round(1.5) = 2
}

TEST(CornerExtrapolation, EqualLatitudesGiveNoHeight) {
    const Corners c = Extrapolate(150, 100, 3000000, 600000, 450, 300, 3000000, 660000, 600, 400);
    EXPECT_EQ(c.tlLat, 3000000);
    EXPECT_EQ(c.brLat, 3000000);
}

// Markers on one row or in one column leave the quotient without a divisor: the floating-point
// division error, as the run time raises it.
TEST(CornerExtrapolation, OneRowOrColumnRaisesTheDivisionError) {
    int32_t a = 0, b = 0;
    EXPECT_THROW(ExtrapolateLatitude(100, 100, 3000000, 2940000, 400, a, b), base::EZeroDivide);
    EXPECT_THROW(ExtrapolateLongitude(0, 0, 600000, 660000, 600, a, b), base::EInvalidOp);
    EXPECT_THROW(calibrator::Quotient(5, 0), base::EZeroDivide);
}

TEST(RegisterValue, ByteForByte) {
    EXPECT_EQ(calibrator::RegisterValue("HARBOUR.BMP", 25000, 3030000, 570000, 2910000, 690000),
              "HARBOUR.BMP;25000;05030000N;00930000E;04830000N;01130000E;");
    EXPECT_EQ(calibrator::RegisterValue("", -5, -60000, -1, 0, 0),
              ";-5;00100000S;00000001W;00000000N;00000000E;");
}

}  // namespace

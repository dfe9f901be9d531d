#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "base/Exceptions.h"
#include "base/Real48.h"
#include "navcore/NavMath.h"

namespace {

using base::AsReal48;
using navcore::kHalfPi;
using navcore::kPi;
using navcore::kTwoPi;
using navcore::TLatLon;

TEST(NavMath, AngleUnits) {
    EXPECT_EQ(navcore::LatToRad(5400000), AsReal48(kHalfPi));
    EXPECT_EQ(navcore::LatToRad(-2700000), AsReal48(-kPi / 4));
    EXPECT_EQ(navcore::LatToRad(0), 0);
    EXPECT_NEAR(navcore::RadToDeg(kPi), 180.0L, 1e-9L);
    EXPECT_NEAR(navcore::DegToRad(180.0L), kPi, 1e-11L);
    EXPECT_NEAR(navcore::DegToRad(-90.0L), -kHalfPi, 1e-11L);
    // Results come as a 6-byte real holds them.
    EXPECT_EQ(navcore::DegToRad(1.0L), AsReal48(kPi / 180));
    EXPECT_EQ(navcore::ThousandthsToReal(1500), 1.5L);
    EXPECT_EQ(navcore::ThousandthsToReal(-1), AsReal48(-0.001L));
}

TEST(NavMath, BearingDistance) {
    const struct {
        TLatLon a, b;
        long double bearing;
        int32_t distance;
    } cases[] = {
        {{0, 0}, {60000, 0}, 0, 60000},
        {{0, 0}, {-60000, 0}, kPi, 60000},
        {{0, 0}, {0, 60000}, kHalfPi, 60000},
        {{0, 0}, {0, -60000}, 3 * kHalfPi, 60000},
        {{3600000, 0}, {3600000, 60000}, kHalfPi, 30000},  // 60 degrees north
        {{0, 0}, {60000, -60000}, 5.497863L, 84846},
        {{0, 0}, {-60000, 60000}, 2.356271L, 84846},
        {{0, 0}, {-60000, -60000}, 3.926915L, 84846},
        {{0, 0}, {60000, 60000}, 0.785322L, 84846},
        {{3030000, -245250}, {3030000, -245250}, 3 * kHalfPi, 0},  // a position to itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.Lat << "," << c.b.Lon);
        const auto r = navcore::BearingDistance(c.a, c.b);
        EXPECT_EQ(r.Distance, c.distance);
        EXPECT_NEAR(r.Bearing, c.bearing, 1e-6L);
        EXPECT_GE(r.Bearing, 0);
        EXPECT_LT(r.Bearing, kTwoPi);
    }
    // The four cardinal bearings are the extended constants as a 6-byte real holds them.
    EXPECT_EQ(navcore::BearingDistance({0, 0}, {0, 60000}).Bearing.Value(), AsReal48(kHalfPi));
    EXPECT_EQ(navcore::BearingDistance({0, 0}, {0, 0}).Bearing.Value(), AsReal48(3 * kHalfPi));
    EXPECT_EQ(navcore::BearingDistance({0, 0}, {-60000, 0}).Bearing.Value(), AsReal48(kPi));
    EXPECT_NEAR(navcore::RadToDeg(navcore::BearingDistance({0, 0}, {60000, -60000}).Bearing),
                315.004L, 0.0005L);
}

TEST(NavMath, BearingDistanceUsesDestinationCosine) {
    // From the equator to 60 degrees north and back: the departure is shortened by the cosine of
    // the destination's latitude, so the two distances differ.
    const TLatLon eq{0, 0};
    const TLatLon north{3600000, 600000};
    const auto there = navcore::BearingDistance(eq, north);
    const auto back = navcore::BearingDistance(north, eq);
    EXPECT_EQ(there.Distance, 3612478);  // sqrt(300000^2 + 3600000^2)
    EXPECT_EQ(back.Distance, 3649658);   // sqrt(600000^2 + 3600000^2)
}

TEST(NavMath, BearingDistanceBeyond32BitsGivesLargest) {
    // Only values far outside the range of positions get there; the bearing is still computed.
    const TLatLon a{-1073741824, -1073741824};
    const TLatLon b{1073741823, 1073741823};
    EXPECT_EQ(navcore::BearingDistance(a, b).Distance, INT32_MAX);
}

TEST(NavMath, IsNearer) {
    const TLatLon p{3000000, 0};
    EXPECT_TRUE(navcore::IsNearer(p, {3000999, 0}, {3001000, 0}));
    EXPECT_FALSE(navcore::IsNearer(p, {3001000, 0}, {3000999, 0}));
    // Same distance both ways: never nearer.
    EXPECT_FALSE(navcore::IsNearer(p, {3001000, 0}, {2999000, 0}));
    EXPECT_FALSE(navcore::IsNearer(p, {2999000, 0}, {3001000, 0}));
    EXPECT_FALSE(navcore::IsNearer(p, p, p));
}

TEST(NavMath, DeadReckon) {
    const struct {
        TLatLon start;
        long double course;
        int32_t dist;
        TLatLon end;
    } cases[] = {
        {{0, 0}, kHalfPi, 60000, {0, 60000}},
        {{0, 0}, 0, 60000, {60000, 0}},
        {{0, 0}, kPi, 60000, {-60000, 0}},
        {{0, 0}, 3 * kHalfPi, 60000, {0, -60000}},
        {{3600000, 0}, kHalfPi, 30000, {3600000, 60000}},  // stretched by 1/cos(60 degrees)
        {{3030000, -245250}, 1.0L, 0, {3030000, -245250}},
        {{5399000, 10799000}, 0, 2000, {5401000, 10799000}},  // neither limited nor wrapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.course) << " " << c.dist);
        EXPECT_EQ(navcore::DeadReckon(c.start, c.course, c.dist), c.end);
    }
}

TEST(NavMath, DeadReckonLandsNearBearingDistanceTarget) {
    const TLatLon a{3000000, 120000};
    const TLatLon b{3030000, 60000};
    const auto bd = navcore::BearingDistance(a, b);
    const TLatLon end = navcore::DeadReckon(a, bd.Bearing, bd.Distance);
    // The two cosines are taken half a degree of latitude apart.
    EXPECT_EQ(end, (TLatLon{3030000, 60627}));
}

TEST(NavMath, DeadReckonRaisesBeyond32Bits) {
    EXPECT_THROW(navcore::DeadReckon({5400000, 0}, kHalfPi, 1000), base::EInvalidOp);
    EXPECT_THROW(navcore::DeadReckon({INT32_MAX - 10, 0}, 0, 100), base::EInvalidOp);
}

TEST(NavMath, RunDistance) {
    const struct {
        long double speed;
        int32_t secs;
        int32_t dist;
    } cases[] = {
        {9.0L, 1, 2},  // 2.5 rounds to even
        {9.0L, 3, 8},  // 7.5 rounds to even
        {-9.0L, 1, -2}, {6.0L, 5, 8},    {0.0L, 5, 0},
        {18.0L, 1, 5},  {5.5L, 90, 138}, {12.0L, 3600, 12000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(navcore::RunDistance(c.speed, c.secs), c.dist)
            << static_cast<double>(c.speed) << " kn " << c.secs << " s";
    }
    EXPECT_THROW(navcore::RunDistance(1e12L, 3600), base::EInvalidOp);
}

TEST(NavMath, NormalizeAngle) {
    const struct {
        long double in;
        long double out;
        long double tolerance;
    } cases[] = {
        {-kHalfPi, 3 * kHalfPi, 1e-10L},
        {5 * kPi, kPi, 1e-10L},
        {0, 0, 0},
        {kPi, kPi, 1e-10L},
        {-7 * kPi, kPi, 1e-10L},
        {-kTwoPi * 3 - 1, kTwoPi - 1, 1e-10L},
        // 159 steps, each rounded to a 6-byte real.
        {1000.0L, std::fmod(1000.0L, kTwoPi), 1e-7L},
    };
    for (const auto& c : cases) {
        base::Real48 a = c.in;
        navcore::NormalizeAngle(a);
        EXPECT_NEAR(a, c.out, c.tolerance) << static_cast<double>(c.in);
        EXPECT_GE(a, 0);
        EXPECT_LE(a, kTwoPi);
    }
    // 2*pi as a 6-byte real lies just below the extended constant and stays.
    base::Real48 full = kTwoPi;
    navcore::NormalizeAngle(full);
    EXPECT_EQ(full.Value(), AsReal48(kTwoPi));
    base::Real48 zero = 0;
    navcore::NormalizeAngle(zero);
    EXPECT_EQ(zero.Value(), 0);
}

TEST(NavMath, NormalizeAngleOfHugeAngleEnds) {
    // A corrupt course (degrees of 1e20) must not hang the caller: stepping by 2*pi would never
    // change a value this large.
    for (long double in : {1e20L, -1e20L, 1e13L, -3e9L}) {
        base::Real48 a = in;
        const long double expected = std::fmod(std::fmod(a.Value(), kTwoPi) + kTwoPi, kTwoPi);
        navcore::NormalizeAngle(a);
        EXPECT_GE(a, 0) << static_cast<double>(in);
        EXPECT_LE(a, kTwoPi) << static_cast<double>(in);
        EXPECT_NEAR(a, expected, 1e-6L) << static_cast<double>(in);
    }
}

}  // namespace

/*
 * Stores long double values in a six-byte form, compares the bytes as hex text and decodes them
 * again. Storing rounds to a 40-bit significand, so the cases sit on and beside ties, at a carry
 * into the exponent and at both ends of the range. Decoding is also tried on hand-written bytes,
 * without the encoder.
 */
#include "base/Real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/Exceptions.h"

using base::Real48;

namespace {

std::string Hex(const Real48::Bytes& b) {
    std::string s;
    char buf[4];
    for (uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    s.pop_back();
    return s;
}

struct GoldenCase {
    long double value;
    const char* bytes;
};

// The first byte is the exponent, 81 for values from 1 up to 2; the last byte holds the sign in
// its top bit and the highest fraction bits below it. The leading 1 is not stored: 10 = 1.25 × 2^3
// gives 81 + 3 = 84 and 20 for the quarter.
TEST(Real48, GoldenBytes) {
    const GoldenCase cases[] = {
        {0.0L, "00 00 00 00 00 00"},
        {1.0L, "81 00 00 00 00 00"},
        {-1.5L, "81 00 00 00 00 C0"},
        {10.0L, "84 00 00 00 00 20"},
        {2 * std::numbers::pi_v<long double>, "83 21 A2 DA 0F 49"},
        {std::numbers::pi_v<long double>, "82 21 A2 DA 0F 49"},
        {0.1L, "7D CD CC CC CC 4C"},
        // Exactly half a unit of the last place above 1 rounds away from zero.
        {1.0L + std::ldexp(1.0L, -40), "81 01 00 00 00 00"},
        {-(1.0L + std::ldexp(1.0L, -40)), "81 01 00 00 00 80"},
        // Just below half a unit rounds down.
        {1.0L + std::ldexp(1.0L, -41), "81 00 00 00 00 00"},
        // A value whose rounding carries into the exponent.
        {2.0L - std::ldexp(1.0L, -41), "82 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        const Real48 r(c.value);
        EXPECT_EQ(Hex(r.ToBytes()), c.bytes) << static_cast<double>(c.value);
        // Decoding gives back the stored value exactly.
        EXPECT_EQ(Real48::FromBytes(r.ToBytes()).Value(), r.Value());
    }
}

TEST(Real48, RoundsToFortyBitSignificand) {
    const long double third = 1.0L / 3.0L;
    const long double stored = Real48(third).Value();
    EXPECT_NE(stored, third);
    // 1/3 is 1.33 × 2^-2, so its last place is worth 2^-41; rounding errs by at most half of that.
    EXPECT_NEAR(static_cast<double>(stored), 1.0 / 3.0, std::ldexp(1.0, -41));
    // Storing again changes nothing.
    EXPECT_EQ(Real48(stored).Value(), stored);
}

TEST(Real48, RangeLimits) {
    EXPECT_EQ(Real48(Real48::Max()).Value(), Real48::Max());
    EXPECT_EQ(Hex(Real48(Real48::Max()).ToBytes()), "FF FF FF FF FF 7F");
    EXPECT_EQ(Hex(Real48(Real48::MinPositive()).ToBytes()), "01 00 00 00 00 00");
    EXPECT_THROW(Real48{Real48::Max() * 2}, base::EOverflow);
    EXPECT_THROW(Real48{HUGE_VALL}, base::EOverflow);
    EXPECT_THROW(Real48{std::nanl("")}, base::EInvalidOp);
    // Too small a value becomes zero without an error, unlike one that is too large.
    EXPECT_EQ(Real48(Real48::MinPositive() / 4).Value(), 0.0L);
}

TEST(Real48, AnyBytesDecode) {
    // An exponent byte of 0 means zero whatever the other bytes hold, the sign bit included.
    const Real48::Bytes zeroExp = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Real48::FromBytes(zeroExp).Value(), 0.0L);
    const Real48::Bytes negTwo = {0x82, 0, 0, 0, 0, 0x80};
    EXPECT_EQ(Real48::FromBytes(negTwo).Value(), -2.0L);
}

}  // namespace

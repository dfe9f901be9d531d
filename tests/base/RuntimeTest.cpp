/*
 * Pins the number, text and date routines to exact results: rounding and division, 16-bit
 * narrowing, length-limited strings, parsing and formatting, and calendar dates. Several tests run
 * a table of inputs with their expected values; bad input must raise a typed exception or, in the
 * Try forms, return false. The tests share no data, but one changes the processor's rounding mode
 * and has to put it back for those that follow.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "base/Convert.h"
#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "base/Rounding.h"
#include "base/ShortString.h"

namespace {

TEST(Round, HalfToEvenAndRange) {
    // A half goes to the even neighbour, so 1.5 and 2.5 both give 2. The range applies to the
    // rounded value: 2147483647.4 still fits, and -2147483648.5 goes to the even -2147483648.
    const struct {
        long double x;
        int32_t r;
    } cases[] = {{0.5L, 0},
                 {1.5L, 2},
                 {2.5L, 2},
                 {-0.5L, 0},
                 {-1.5L, -2},
                 {-2.5L, -2},
                 {2.4999L, 2},
                 {-2.5001L, -3},
                 {500.5L, 500},
                 {2147483647.4L, 2147483647},
                 {-2147483648.5L, -2147483648}};
    for (const auto& c : cases)
        EXPECT_EQ(base::Round(c.x), c.r) << static_cast<double>(c.x);
    // The even neighbour is 2147483648, one more than an int32_t holds.
    EXPECT_THROW(base::Round(2147483647.5L), base::EInvalidOp);
    EXPECT_THROW(base::Round(-2147483649.0L), base::EInvalidOp);
    EXPECT_THROW(base::Round(std::nanl("")), base::EInvalidOp);
    EXPECT_THROW(base::Round(HUGE_VALL), base::EInvalidOp);
    EXPECT_THROW(base::Round(-1e30L), base::EInvalidOp);
}

// Rounding and truncation give the same in every rounding mode of the processor, for values next
// to the halves and the integers as well.
TEST(Round, TheRoundingModeChangesNothing) {
    std::vector<long double> xs = {0.0L,          -0.0L,          0.5L,        -0.5L,
                                   3.5L,          -3.5L,          1e9L + 0.5L, -1e9L - 0.5L,
                                   2147483647.0L, -2147483648.0L, 1e-30L,      -1e-30L};
    // For each value, the closest representable neighbours on both sides: one nearer to zero, one
    // further away. b * 2 keeps the sign, so -2.5 steps towards -5.
    for (const long double b : {0.5L, 1.0L, 2.5L, -0.5L, -1.0L, -2.5L, 123456.5L}) {
        xs.push_back(std::nextafterl(b, 0.0L));
        xs.push_back(std::nextafterl(b, b * 2));
    }
    // The reference results, taken before the mode is first changed.
    std::vector<std::pair<int32_t, int32_t>> nearest;
    for (const long double x : xs)
        nearest.emplace_back(base::Round(x), base::Trunc(x));
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (size_t i = 0; i < xs.size(); ++i) {
            EXPECT_EQ(base::Round(xs[i]), nearest[i].first) << mode << " " << double(xs[i]);
            EXPECT_EQ(base::Trunc(xs[i]), nearest[i].second) << mode << " " << double(xs[i]);
        }
    }
    // The mode outlives the test, so it is restored before the checks below and the tests that
    // follow.
    std::fesetround(FE_TONEAREST);
    // The loop compares results only with each other; these lines fix the values themselves.
    EXPECT_EQ(base::Trunc(-2.9L), -2);
    EXPECT_EQ(base::Trunc(2.9L), 2);
    EXPECT_EQ(base::Round(std::nextafterl(0.5L, 1.0L)), 1);
    EXPECT_EQ(base::Round(std::nextafterl(-2.5L, -3.0L)), -3);
}

TEST(Div, TruncatesAndRaises) {
    EXPECT_EQ(base::Div(7, 2), 3);
    EXPECT_EQ(base::Div(-7, 2), -3);
    // 570000 / -60000 is -9.5, cut towards zero to -9.
    EXPECT_EQ(base::Div(-30000 + 600000, -60000), -9);
    // The remainder takes the sign of the dividend: -7 - (-3 * 2) = -1.
    EXPECT_EQ(base::Mod(-7, 2), -1);
    EXPECT_THROW(base::Div(1, 0), base::EDivByZero);
    // The quotient 2147483648 does not fit, and the plain C++ division would be undefined.
    EXPECT_THROW(base::Div(std::numeric_limits<int32_t>::min(), -1), base::EIntOverflow);
    // Keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(base::Low16(70000), 4464);
    EXPECT_EQ(base::Low16(-1), -1);
    EXPECT_EQ(base::ULow16(-1), 65535);
    // Stops at the limit, where keeping the low bits would give -25536.
    EXPECT_EQ(base::Saturate16(40000), 32767);
    EXPECT_EQ(base::Saturate16(-40000), -32768);
}

TEST(ShortString, CutsOnEveryAssignment) {
    base::ShortString<5> s = "abcdefgh";
    EXPECT_EQ(s.str(), "abcde");
    s = std::string("xy");
    // "xy12345" has seven characters and is cut to the capacity of five.
    s += "12345";
    EXPECT_EQ(s.str(), "xy123");
    base::ShortString<2> t = s;
    EXPECT_EQ(t, "xy");
    // The result of + is not bound to the capacity of two; only assignment cuts.
    EXPECT_EQ(t + "!", "xy!");
    EXPECT_EQ("<" + t, "<xy");
}

TEST(StrToInt, AcceptsTheRunTimeForms) {
    const struct {
        const char* text;
        int32_t value;
    } ok[] = {{"0", 0},
              {"  42", 42},
              {"-17", -17},
              {"+5", 5},
              {"$1F", 31},
              {"$ff", 255},
              {"-$10", -16},
              {"$FFFFFFFF", -1},
              {"2147483647", 2147483647},
              {"-2147483648", std::numeric_limits<int32_t>::min()},
              {"007", 7}};
    for (const auto& c : ok)
        EXPECT_EQ(base::StrToInt(c.text), c.value) << c.text;
    // Blanks are allowed before the number but not after it. 2147483648 is one too large, and \xB0
    // is a byte that is negative where char is signed.
    for (const char* bad :
         {"", " ", "3a", "12 ", "0x10", "$", "$123456789", "2147483648", "+", "-", "1.5", "\xB0"}) {
        int32_t v = 99;
        EXPECT_FALSE(base::TryStrToInt(bad, v)) << bad;
        // A refused text leaves the variable as it was.
        EXPECT_EQ(v, 99);
    }
    try {
        base::StrToInt("x5");
        FAIL();
    } catch (const base::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x5' is not a valid integer value");
    }
}

// The whole text must form a number; fractions and exponents are allowed.
TEST(TextToReal, WholeNumbersOnly) {
    long double v = 0;
    ASSERT_TRUE(base::TryTextToReal("  12.5", v));
    EXPECT_EQ(v, 12.5L);
    ASSERT_TRUE(base::TryTextToReal("-0.25", v));
    EXPECT_EQ(v, -0.25L);
    ASSERT_TRUE(base::TryTextToReal("054.7", v));
    // 54.7 has no exact binary form, hence the tolerance; the other values here are exact.
    EXPECT_NEAR(static_cast<double>(v), 54.7, 1e-12);
    ASSERT_TRUE(base::TryTextToReal("1e2", v));
    EXPECT_EQ(v, 100.0L);
    ASSERT_TRUE(base::TryTextToReal("5.", v));
    EXPECT_EQ(v, 5.0L);
    // The C library's strtold would take nan, inf and 0x10, which are refused here; 1e99999 is
    // beyond the range of long double.
    for (const char* bad :
         {"", ".", "1.2.3", "12 ", "abc", "1e", "--1", "nan", "inf", "0x10", "1e99999"})
        EXPECT_FALSE(base::TryTextToReal(bad, v)) << bad;
}

TEST(NumberTexts, WidthsAndDecimals) {
    // The width is a minimum: short texts are padded on the left, longer ones are never cut.
    EXPECT_EQ(base::IntText(5, 3), "  5");
    EXPECT_EQ(base::IntText(-12345, 3), "-12345");
    EXPECT_EQ(base::FixedText(12.34L, 4, 1), "12.3");
    EXPECT_EQ(base::FixedText(1.5L, 4, 1), " 1.5");
    EXPECT_EQ(base::FixedText(-1.5L, 6, 2), " -1.50");
    EXPECT_EQ(base::FixedText(5.25L, 6, 3), " 5.250");
    EXPECT_EQ(base::IntToHex(0x0A, 2), "0A");
    // The digit count is a minimum too.
    EXPECT_EQ(base::IntToHex(0x1234, 2), "1234");
}

TEST(DateTime, DayOneIsFirstJanuaryOfYearOne) {
    EXPECT_EQ(base::EncodeDate(1, 1, 1), 1.0);
    EXPECT_EQ(base::EncodeDate(1, 1, 2), 2.0);
    // Year 1 has 365 days, so the next year starts at 1 + 365.
    EXPECT_EQ(base::EncodeDate(2, 1, 1), 366.0);
    // 1 January 1900 is day 693596 in this count.
    EXPECT_EQ(base::EncodeDate(1900, 1, 1), 693596.0);
    // 2000 is a leap year, so 29 February lies between the two dates.
    EXPECT_EQ(base::EncodeDate(2000, 3, 1) - base::EncodeDate(2000, 2, 28), 2.0);
    int y, m, d;
    base::DecodeDate(base::EncodeDate(2024, 2, 29), y, m, d);
    // Packs the three parts into one number, so that a single comparison checks them all.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
}

TEST(DateTime, EncodingRefusals) {
    // 1900 is no leap year, since a century year must be divisible by 400. Years run from 1 to
    // 9999, months and days from 1.
    for (auto [y, m, d] : {std::tuple{1996, 2, 31},
                           {1900, 2, 29},
                           {0, 1, 1},
                           {10000, 1, 1},
                           {2000, 13, 1},
                           {2000, 0, 1},
                           {2000, 1, 0}})
        EXPECT_THROW(base::EncodeDate(y, m, d), base::EConvertError) << y << "-" << m << "-" << d;
    EXPECT_NO_THROW(base::EncodeDate(2000, 2, 29));
    // A time is a fraction of a day, so noon is 0.5 and 24:00 is refused.
    EXPECT_EQ(base::EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_THROW(base::EncodeTime(24, 0, 0, 0), base::EConvertError);
    EXPECT_THROW(base::EncodeTime(0, 60, 0, 0), base::EConvertError);
    EXPECT_THROW(base::EncodeTime(0, 0, 60, 0), base::EConvertError);
    EXPECT_THROW(base::EncodeTime(-1, 0, 0, 0), base::EConvertError);
}

TEST(DateTime, TextsAndClock) {
    // Whole days and the day's fraction simply add up.
    const base::TDateTime dt = base::EncodeDate(2026, 7, 4) + base::EncodeTime(9, 5, 3, 0);
    EXPECT_EQ(base::DateTimeToStr(dt), "2026-07-04 09:05:03");
    // Single letters give no leading zeros; n stands for the minutes, as m is the month.
    EXPECT_EQ(base::FormatDateTime("d.m.yy h:n:s", dt), "4.7.26 9:5:3");
    const base::TDateTime now = base::Now();
    EXPECT_GT(now, base::EncodeDate(2020, 1, 1));
    EXPECT_EQ(base::Date(), std::floor(base::Now()));
    // Garbage values decode without harm.
    EXPECT_FALSE(base::DateTimeToStr(std::nanl("")).empty());
    EXPECT_FALSE(base::DateTimeToStr(-1e300).empty());
}

}  // namespace

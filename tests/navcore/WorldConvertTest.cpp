#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/Exceptions.h"
#include "navcore/WorldConvert.h"

namespace {

using navcore::TLatLon;
using navcore::TPoint;
using navcore::TWorldConvert;

// One degree high and two wide from 50 degrees north, 0 east, shown at 1000 x 600.
class WorldConvertChart : public testing::Test {
  protected:
    void SetUp() override {
        wc.LatTop = 3000000;
        wc.LongLeft = 0;
        wc.LatSpan = -60000;
        wc.LongSpan = 120000;
        wc.LatBottom = 2940000;
        wc.LongRight = 120000;
        wc.NormWidth = 2000;
        wc.NormHeight = 1200;
        wc.ViewWidth = 1000;
        wc.ViewHeight = 600;
    }
    TWorldConvert wc;
};

TEST_F(WorldConvertChart, PixelToPosition) {
    const struct {
        int16_t pixel;
        int32_t lon;
        int32_t lat;
    } cases[] = {
        {0, 1, 3000001},         // rounded(500 / 999), rounded(3000000 + 300 / 599)
        {999, 120001, 2899934},  // rounded((119880000 + 500) / 999)
        {599, 71952, 2940001},  {500, 60061, 2949917}, {-100, -12012, 3010017},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixel);
        EXPECT_EQ(wc.XToLon(c.pixel), c.lon);
        EXPECT_EQ(wc.YToLat(c.pixel), c.lat);
    }
    EXPECT_EQ(wc.PointToPos({999, 599}), (TLatLon{2940001, 120001}));
    EXPECT_EQ(wc.PointToPos({0, 0}), (TLatLon{3000001, 1}));
}

TEST_F(WorldConvertChart, PixelToPositionNeedsNo32BitRoom) {
    // LongSpan * x beyond 32 bits is formed in extended precision.
    wc.LongSpan = 10800000;
    wc.ViewWidth = 32767;
    EXPECT_EQ(wc.XToLon(32766), 10800000);
    EXPECT_EQ(wc.XToLon(-32768), -10800659);
}

TEST_F(WorldConvertChart, PositionToPixel) {
    const struct {
        int32_t pos;
        int16_t x;  // LonToX of pos as a longitude
    } lons[] = {
        {60000, 500},    // rounded(500.5)
        {0, 0},          // rounded(0.5)
        {120000, 1000},  // rounded(1000.5)
        {30000, 250},    // rounded(250.5)
        {-60000, -500},  // rounded(-499.5)
        {90000, 750},
    };
    for (const auto& c : lons)
        EXPECT_EQ(wc.LonToX(c.pos), c.x) << c.pos;
    const struct {
        int32_t pos;
        int16_t y;
    } lats[] = {
        {3000000, 0},    // rounded(0.5)
        {2940000, 600},  // rounded(600.5)
        {2970000, 300},  // rounded(300.5)
        {3060000, -600},
    };
    for (const auto& c : lats)
        EXPECT_EQ(wc.LatToY(c.pos), c.y) << c.pos;
    EXPECT_EQ(wc.PosToPoint({2940000, 120000}), (TPoint{1000, 600}));
    EXPECT_EQ(wc.PosToPoint({2970000, 30000}), (TPoint{250, 300}));
}

TEST_F(WorldConvertChart, FarPointsSaturateInsteadOfWrapping) {
    // Each of these lies 65536 pixels beyond a pixel inside the image: keeping the low 16 bits
    // would draw it on the chart.
    EXPECT_EQ(wc.LonToX(7924260), 32767);    // pixel 66036
    EXPECT_EQ(wc.LonToX(-7804380), -32768);  // pixel -65036
    EXPECT_EQ(wc.LatToY(-3583550), 32767);   // pixel 65836
    EXPECT_EQ(wc.PosToPoint({-3583550, 7924260}), (TPoint{32767, 32767}));
    // The edges of the 16-bit range themselves are kept.
    EXPECT_EQ(wc.LonToX(3931860), 32766);
    EXPECT_EQ(wc.LonToX(3931980), 32767);
    EXPECT_EQ(wc.LonToX(3932040), 32767);  // rounded(32767.5) is 32768
    EXPECT_EQ(wc.LonToX(-3932100), -32767);
    EXPECT_EQ(wc.LonToX(-3932220), -32768);
    // Values beyond 32 bits are held at the limits as well; only a value that is no number
    // gives 0.
    EXPECT_EQ(wc.LonToX(1e300), 32767);
    EXPECT_EQ(wc.LatToY(1e300), -32768);  // north up: far north is far above
    EXPECT_EQ(wc.LonToX(-std::numeric_limits<double>::infinity()), -32768);
    EXPECT_EQ(wc.LonToX(std::nan("")), 0);
}

TEST_F(WorldConvertChart, WidePixelsKeepTheDirectionOfFarPoints) {
    using navcore::TPointWide;
    // Inside the 16-bit range the wide pixel is the held one.
    EXPECT_EQ(wc.PosToPointWide({2970000, 30000}), (TPointWide{250, 300}));
    // The far point of the saturation test keeps its true pixel.
    EXPECT_EQ(wc.PosToPointWide({-3583550, 7924260}), (TPointWide{66036, 65836}));
    // A point far south-west: both coordinates beyond 16 bits with their own signs.
    EXPECT_EQ(wc.PosToPointWide({3000000 + 60000 * 100, -120000 * 100}),
              (TPointWide{-100000, -60000}));
    // Beyond 2^24 the pixel is held there; no number gives 0; no chart gives 0.
    EXPECT_EQ(wc.PosToPointWide({0, 2147483647}).X, 16777216);
    TWorldConvert none;
    EXPECT_EQ(none.PosToPointWide({3000000, 60000}), (TPointWide{0, 0}));
}

TEST_F(WorldConvertChart, LatDistToPixels) {
    EXPECT_EQ(wc.LatDistToPixels(1000), -9);  // (-30000 + 600000) div -60000
    EXPECT_EQ(wc.LatDistToPixels(0), 0);
    EXPECT_EQ(wc.LatDistToPixels(-1000), 10);  // 10.5 truncated
    wc.LatSpan = 60000;
    EXPECT_EQ(wc.LatDistToPixels(1000), 10);
    // H * d beyond 32 bits and a quotient beyond 16 bits: held at the limit.
    wc.LatSpan = -60000;
    EXPECT_EQ(wc.LatDistToPixels(5000000), -32768);
    EXPECT_EQ(wc.LatDistToPixels(-5000000), 32767);
    wc.LatSpan = -600;
    EXPECT_EQ(wc.LatDistToPixels(65600), -32768);  // -65599, whose low 16 bits are -63
}

TEST(WorldConvert, NothingLoaded) {
    const TWorldConvert wc;
    EXPECT_EQ(wc.LonToX(60000), 0);
    EXPECT_EQ(wc.LatToY(3000000), 0);
    EXPECT_EQ(wc.PosToPoint({3000000, 60000}), (TPoint{0, 0}));
    EXPECT_EQ(wc.XToLon(500), 0);
    EXPECT_EQ(wc.YToLat(300), 0);
    EXPECT_EQ(wc.PointToPos({500, 300}), (TLatLon{0, 0}));
    EXPECT_THROW(wc.LatDistToPixels(1000), base::EDivByZero);
}

TEST_F(WorldConvertChart, ZeroSpanGivesPixelZero) {
    wc.LongSpan = 0;
    EXPECT_EQ(wc.LonToX(60000), 0);
    EXPECT_EQ(wc.LatToY(2970000), 300);  // the other axis still converts
    wc.LatSpan = 0;
    EXPECT_EQ(wc.LatToY(2970000), 0);
    EXPECT_THROW(wc.LatDistToPixels(1000), base::EDivByZero);
}

TEST_F(WorldConvertChart, OnePixelViewDividesByZero) {
    wc.ViewWidth = 1;
    EXPECT_THROW(wc.XToLon(0), base::EZeroDivide);
    EXPECT_THROW(wc.PointToPos({0, 0}), base::EZeroDivide);
    EXPECT_EQ(wc.YToLat(0), 3000001);
    wc.ViewHeight = 1;
    EXPECT_THROW(wc.YToLat(0), base::EZeroDivide);
}

}  // namespace

// The boat display: readouts, the redraw rules, the chart change when the boat leaves the chart,
// the two-mile rule of manual mode, the look-ahead offset, the heading line and rings as pixels,
// and the trace fed at each drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <string>

#include "ChartTestKit.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "platform/Files.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"

namespace {

using plotter::ChartLoaded;

// Every fix passes the trace's filter; the boat is redrawn every 5 ticks.
std::string Ini(bool automatic, const std::string& setup, const std::string& state) {
    return "[Program Setup]\r\nShow Time=5\r\nTrace Time=0\r\nTrace Distance=0\r\n"
           "Trace CompDev=0\r\n" +
           setup + "[Program State]\r\nShow Trace=1\r\nAuto Scroll=" + (automatic ? "1" : "0") +
           "\r\n" + state;
}

class BoatDisplay : public kvtest::ChartFixture {
  protected:
    // Extra lines of the sections "Program State" and "Program Setup".
    void StartOn(bool automatic, const std::string& state = "", int w = 800, int h = 600,
                 const std::string& setup = "") {
        WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
        WriteChart("APPROACH.BMP", kvtest::PatternChart(1000, 800));
        Start({kvtest::kHarbourEntry, kvtest::kApproachEntry}, Ini(automatic, setup, state), w, h);
    }
    // Points in today's trace file.
    int64_t TracePoints() const {
        const std::string path =
            platform::ResolvePath(navcore::TraceDir + frm->Trace->Stem.str() + ".TRC");
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        return ec ? -1 : static_cast<int64_t>(size / navcore::kTraceRecordSize);
    }
    // The boat drawn anew (its drawn pixels changed) by one display call.
    bool Drawn() {
        const int16_t x = navcore::BoatData.DrawnX, y = navcore::BoatData.DrawnY;
        const int16_t hx = navcore::BoatData.DrawnHeadX, hy = navcore::BoatData.DrawnHeadY;
        frm->ShowBoat();
        const navcore::TBoatData& b = navcore::BoatData;
        return b.DrawnX != x || b.DrawnY != y || b.DrawnHeadX != hx || b.DrawnHeadY != hy;
    }
};

TEST_F(BoatDisplay, Readouts) {
    StartOn(false);
    const struct {
        long double variationDeg, knots, courseDeg;
        const char *variation, *speed, *course;
    } cases[] = {
        {-3.1L, 6, 84.4L,
         " 3.1\xB0"
         "W",
         " 6.0", "84.4"},
        {0, 22.4L, 0,
         " 0.0\xB0"
         "E",
         "22.4", " 0.0"},
        {12.0L, 123.4L, 359.9L,
         "12.0\xB0"
         "E",
         "123.4", "359.9"},
    };
    for (const auto& c : cases) {
        Boat(3025000, -80000, c.courseDeg, c.knots);
        navcore::BoatData.Variation = navcore::DegToRad(c.variationDeg);
        frm->ShowBoat();
        EXPECT_EQ(plotter::VariationText, c.variation);
        EXPECT_EQ(plotter::BoatSpeedText, c.speed);
        EXPECT_EQ(plotter::BoatCourseText, c.course);
    }
    EXPECT_EQ(plotter::BoatLatText,
              "50\xB0"
              "25.000 N");
    EXPECT_EQ(plotter::BoatLonText,
              "001\xB0"
              "20.000 W");

    // No mark: the mark follows the boat and its texts keep their last values.
    plotter::MarkDistText = "old";
    Boat(3026000, -81000);
    frm->ShowBoat();
    EXPECT_EQ(plotter::MarkPos, navcore::BoatData.Position());
    EXPECT_EQ(plotter::MarkDistText, "old");
    // A mark one mile north.
    frm->MarkSet = true;
    plotter::MarkPos = {3027000, -81000};
    frm->ShowBoat();
    EXPECT_EQ(plotter::MarkDistText, " 1.0nm");
    EXPECT_EQ(plotter::MarkLatText,
              "50\xB0"
              "27.000 N");
    EXPECT_EQ(plotter::MarkPos.Lat, 3027000);
}

TEST_F(BoatDisplay, RedrawEveryShowTimeTicksAndForcedAfterALoad) {
    StartOn(true);
    Boat(3025000, -84000, 90, 6);
    navcore::BoatData.ForceRedraw = true;
    EXPECT_TRUE(Drawn()) << "the first redraw loads the chart and draws at once";
    EXPECT_EQ(frm->Caption(), "Kelvane - [Harbour. 1:25000]");
    EXPECT_TRUE(frm->BoatC->Visible());
    std::vector<int> draws;
    for (int tick = 1; tick <= 12; ++tick) {
        Ticks(1);
        navcore::BoatData.Lon += 100;  // 5 pixels east a tick
        if (Drawn()) draws.push_back(tick);
    }
    // The load at the first redraw forces the next one too; then every fifth tick.
    EXPECT_EQ(draws, (std::vector<int>{1, 6, 11}));
    // A chart load forces the next redraw.
    Ticks(1);
    Load("Harbour");
    EXPECT_TRUE(Drawn());
}

TEST_F(BoatDisplay, NoRedrawAndNoTracePointWithoutAPixelChange) {
    StartOn(true);
    Boat(3025000, -84010, 90, 6);  // pixel 300.0
    navcore::BoatData.ForceRedraw = true;
    ASSERT_TRUE(Drawn());
    // The trace takes fixes from the GPS path (FixTaken), drawn or not; drawing adds none.
    const int64_t points = TracePoints();
    ASSERT_EQ(points, 0) << "drawing records no trace point";
    const int32_t left = frm->BoatC->Left();
    navcore::BoatData.Lon += 1;  // a twentieth of a pixel
    navcore::BoatData.ForceRedraw = true;
    EXPECT_FALSE(Drawn());
    EXPECT_EQ(frm->BoatC->Left(), left);
    EXPECT_EQ(TracePoints(), points);
    EXPECT_FALSE(navcore::BoatData.ForceRedraw) << "the due redraw was used up";
    navcore::BoatData.Lon += 40;  // two pixels
    navcore::BoatData.ForceRedraw = true;
    EXPECT_TRUE(Drawn());
    EXPECT_EQ(TracePoints(), points);
}

TEST_F(BoatDisplay, AutomaticModeChangesChartWhenTheBoatLeavesIt) {
    StartOn(true);
    Boat(3025000, -84000, 90, 0);
    navcore::BoatData.ForceRedraw = true;
    frm->ShowBoat();
    ASSERT_EQ(frm->Caption(), "Kelvane - [Harbour. 1:25000]");
    const int64_t points = TracePoints();

    Boat(3025000, -60000, 90, 0);  // in the chart to the east
    navcore::BoatData.ForceRedraw = true;
    frm->ShowBoat();
    EXPECT_EQ(frm->Caption(), "Kelvane - [Approach. 1:25000]");
    EXPECT_EQ(navcore::CurrentChart.Name, "Approach");
    EXPECT_TRUE(frm->BoatC->Visible());

    Boat(3025000, 10000, 90, 0);  // outside every chart: hidden
    navcore::BoatData.ForceRedraw = true;
    frm->ShowBoat();
    EXPECT_FALSE(frm->BoatC->Visible());
    EXPECT_EQ(navcore::CurrentChart.Name, "Approach");

    Boat(3024000, -60000, 90, 0);  // back on the chart: drawn again
    navcore::BoatData.ForceRedraw = true;
    frm->ShowBoat();
    EXPECT_TRUE(frm->BoatC->Visible());
    // Drawing records nothing: the trace takes the fixes themselves (FixTaken).
    EXPECT_EQ(TracePoints(), points);
}

TEST_F(BoatDisplay, ManualModeKeepsTheBoatUpToTwoMilesBeyondTheChart) {
    StartOn(false);
    Boat(3025000, -84000);
    Load("Harbour");
    frm->ShowBoat();
    ASSERT_TRUE(frm->BoatC->Visible());
    const struct {
        int32_t north;  // thousandths of a mile beyond the top edge
        bool shown;
    } cases[] = {{1900, true}, {1999, true}, {2000, false}, {5000, false}, {100, true}};
    for (const auto& c : cases) {
        Boat(kvtest::kHarbourTop + c.north, -84000);
        navcore::BoatData.ForceRedraw = true;
        frm->ShowBoat();
        EXPECT_EQ(frm->BoatC->Visible(), c.shown) << c.north;
        EXPECT_EQ(navcore::CurrentChart.Name, "Harbour") << "manual mode loads nothing";
        if (c.shown) {
            EXPECT_LT(navcore::BoatData.ScreenY, 0) << "drawn beyond the top edge";
        }
    }
}

TEST_F(BoatDisplay, SmoothedHeadingIgnoresSmallCourseChanges) {
    StartOn(false);
    const struct {
        long double courseDeg, smoothedDeg;
    } cases[] = {
        {95, 90},    // 0.087 rad
        {100, 100},  // 0.175 rad
        {81, 90},    // 2 pi - 0.157
        {450, 90},   // not normalised as received: the same direction
        {270, 270},
    };
    frm->LookAheadPixels = 100;
    for (const auto& c : cases) {
        frm->SmoothHeading = navcore::DegToRad(90);
        navcore::BoatData.Course = navcore::DegToRad(c.courseDeg);
        int16_t left = -300, top = -200;
        frm->LookAheadOffset(left, top);
        const long double s = navcore::DegToRad(c.smoothedDeg);
        EXPECT_NEAR(static_cast<double>(frm->SmoothHeading.Value()), static_cast<double>(s), 1e-9)
            << c.courseDeg;
        EXPECT_EQ(left, -300 - std::lround(std::sin(s) * 100)) << c.courseDeg;
        EXPECT_EQ(top, -200 + std::lround(std::cos(s) * 100)) << c.courseDeg;
    }
}

TEST_F(BoatDisplay, CentringPutsTheBoatBehindTheCentreAtSpeed) {
    StartOn(false, "Auto Offset=1\r\n", 500, 450);
    Boat(3025000, -80000, 90, 5);
    Load("Harbour");
    ASSERT_EQ(frm->UsrWidth(), 500);
    ASSERT_EQ(frm->UsrHeight(), 435);
    ASSERT_EQ(frm->LookAheadPixels, 145);
    const struct {
        long double knots;
        int32_t x, y;  // the boat's window point
    } cases[] = {{5, 250 - 145, 217}, {0.9L, 250, 217}, {1.0L, 250 - 145, 217}};
    for (const auto& c : cases) {
        frm->SmoothHeading = 0;
        navcore::BoatData.Speed = c.knots;
        frm->CenterBoat();
        EXPECT_EQ(plotter::WorldConvert->LonToX(navcore::BoatData.Lon) + frm->Map->Left(), c.x)
            << static_cast<double>(c.knots);
        EXPECT_EQ(plotter::WorldConvert->LatToY(navcore::BoatData.Lat) + frm->Map->Top(), c.y)
            << static_cast<double>(c.knots);
    }
}

// The heading line and rings on a grabbed image: the chart there is red (0xFF0000); the inverted
// ring shows its complement, cyan, the dotted ring black; the heading line has the boat's colour.
TEST_F(BoatDisplay, HeadingLineAndRingsAsPixels) {
    const struct {
        bool rings;
        const char* colourSetting;
        uint32_t line;
    } cases[] = {{true, "13", 0xFF00FF}, {false, "13", 0xFF00FF}, {true, "12", 0x0000FF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rings ? "rings" : "no rings") + ", colour " + c.colourSetting);
        TearDown();
        SetUp();
        StartOn(false, std::string("Show Rings=") + (c.rings ? "1" : "0") + "\r\n", 800, 600,
                std::string("Boat Color=") + c.colourSetting + "\r\n");
        // The colour of the options applies from the drawing after the first.
        Boat(3025100, -84000, 0, 0);
        Load("Harbour");
        frm->ShowBoat();
        Boat(3025000, -84000, 0, 0);  // pixel (300, 400), heading north
        navcore::BoatData.ForceRedraw = true;
        frm->ShowBoat();
        ASSERT_EQ(navcore::BoatData.ScreenX, 300);
        ASSERT_EQ(navcore::BoatData.ScreenY, 400);
        ASSERT_EQ(navcore::BoatData.PixPerNM, 79);
        const QImage img = GrabMap();
        // The heading line: 1.5 miles north, up to row 280, outside the symbol.
        for (int y = 282; y < 388; y += 7)
            EXPECT_EQ(img.pixel(300, y) & 0xFFFFFF, c.line) << y;
        int cyan = 0, black = 0, cyanOff = 0, blackOff = 0;
        for (int y = 300; y < 500; ++y)
            for (int x = 200; x < 400; ++x) {
                const uint32_t p = img.pixel(x, y) & 0xFFFFFF;
                const double r = std::hypot(x - 300, y - 400);
                if (p == 0x00FFFF) (std::abs(r - 79) <= 3 ? cyan : cyanOff)++;
                if (p == 0x000000) (std::abs(r - 40) <= 3 ? black : blackOff)++;
            }
        if (c.rings) {
            EXPECT_GT(cyan, 300) << "a solid ring of radius 79";
            EXPECT_GT(black, 60) << "a dotted ring of radius 40";
            EXPECT_LT(black, 200) << "dotted, not solid";
        } else {
            EXPECT_EQ(cyan, 0);
            EXPECT_EQ(black, 0);
        }
        EXPECT_EQ(cyanOff, 0);
        EXPECT_EQ(blackOff, 0);
    }
}

TEST_F(BoatDisplay, HidingTheBoatRepaintsTheOverlay) {
    StartOn(true);
    Boat(3025000, -84000);
    navcore::BoatData.ForceRedraw = true;
    frm->ShowBoat();
    GrabMap();  // the overlay paints: the rings are shown
    ASSERT_TRUE(navcore::BoatData.RingsShown);
    frm->HideBoat();
    EXPECT_FALSE(frm->BoatC->Visible());
    EXPECT_FALSE(navcore::BoatData.RingsShown);
    frm->HideBoat();  // already hidden: nothing
    EXPECT_FALSE(navcore::BoatData.RingsShown);
}

TEST_F(BoatDisplay, FindBoatLoadsTheChartOfTheBoatAndCentresIt) {
    StartOn(false);
    Boat(3025000, -84000);
    Load("Harbour");
    Boat(3025000, -60000);
    frm->NFBClick(nullptr);
    EXPECT_EQ(frm->Caption(), "Kelvane - [Approach. 1:25000]");
    EXPECT_TRUE(frm->BoatC->Visible());
    // Centred: pixel 500 of the chart in the middle of 800, clamped at the right edge.
    EXPECT_EQ(frm->Map->Left(), -100);
    EXPECT_EQ(navcore::BoatData.PixPerNM, 79);
}

}  // namespace

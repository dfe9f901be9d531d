// The waypoint markers follow the chart view: after a zoom, a return to the bitmap's own size
// and the load of another chart each marker sits at its waypoint's pixel at the new scale.
#include <gtest/gtest.h>

#include "ChartTestKit.h"
#include "markers/RouteControl.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"

namespace {

// Harbour: W x H pixels for 20000 units of longitude east of 1°30'W and 10000 units of latitude
// south of 50°30'N. A waypoint at 50°25'N 1°20'W, 10000 units east and 5000 south of the corner,
// lies at x = rounded((10000 + 10000 W) / 20000) = rounded(W / 2 + 0.5) and
// y = rounded((5000 + 5000 H) / 10000) = rounded(H / 2 + 0.5), halves to even; its 12-pixel
// marker 6 pixels up and left of that: (500, 400) and (494, 394) at 1000 x 800.
class RouteMarkersView : public kvtest::ChartFixture {};

TEST_F(RouteMarkersView, AMarkerFollowsZoomAndChartLoad) {
    WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
    WriteChart("APPROACH.BMP", kvtest::PatternChart(1000, 800));
    Start({kvtest::kHarbourEntry, kvtest::kApproachEntry});
    Load("Harbour");
    markers::TWaypoint w;
    w.Lat = 3025000;
    w.Lon = -80000;
    w.Speed = 5.0L;
    frm->RouteControl->AddWaypointRecord(w);
    const markers::Tmark* m = frm->RouteControl->LastMark;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Left(), 494);
    EXPECT_EQ(m->Top(), 394);

    plotter::CursorPoint = {100, 100};
    struct Step {
        const char* name;
        void (plotter::TFrm::*command)(widgets::TObject*);
        int32_t left, top;
    } steps[] = {
        {"in: 1500 x 1200, pixel (750, 600)", &plotter::TFrm::ZoomIn1Click, 744, 594},
        {"in: 2250 x 1800, pixel (1125.5 -> 1126, 900.5 -> 900)", &plotter::TFrm::ZoomIn1Click,
         1120, 894},
        {"out: 1500 x 1200", &plotter::TFrm::ZoomOut1Click, 744, 594},
        {"normal: 1000 x 800", &plotter::TFrm::ZoomNormal1Click, 494, 394},
        {"out: 666 x 533, pixel (333.5 -> 334, 267)", &plotter::TFrm::ZoomOut1Click, 328, 261},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        (frm.get()->*s.command)(nullptr);
        EXPECT_EQ(m->Left(), s.left);
        EXPECT_EQ(m->Top(), s.top);
        EXPECT_TRUE(m->Visible());
    }

    // Approach lies east of 1°10'W: the waypoint is 10000 units west of its left edge,
    // x = rounded((10000 - 10000000) / 20000) = rounded(-499.5) = -500.
    Load("Approach");
    EXPECT_EQ(m->Left(), -506);
    EXPECT_EQ(m->Top(), 394);
    EXPECT_FALSE(m->Visible());
}

}  // namespace

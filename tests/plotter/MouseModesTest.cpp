// The mouse on the chart: the modes, dragging the chart within its limits, the "Mark/Cursor"
// readout, the measuring line drawn and erased pixel for pixel, the double click and its setting,
// and the mark and man-overboard symbol through zooms and chart changes. The mouse comes as Qt
// events on the offscreen platform, sent to the overlay as the window system would.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChartTestKit.h"
#include "navcore/Globals.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"

namespace {

using plotter::MouseMode;

std::string Ini(bool automatic, int doubleClick = 0) {
    return "[Program Setup]\r\nShow Time=5\r\nDouble Click=" + std::to_string(doubleClick) +
           "\r\n[Program State]\r\nShow Trace=0\r\nAuto Scroll=" + (automatic ? "1" : "0") + "\r\n";
}

// The Harbour chart is 1000 x 800 pixels from 50 30 N 1 30 W to 50 20 N 1 10 W; the window's
// client area is 800 x 600 with the info line (15 pixels) along the bottom, so the usable area is
// 800 x 585 and the chart scrolls between Left -200..0 and Top -215..0.
class MouseModes : public kvtest::ChartFixture {
  protected:
    void StartOn(bool automatic, int doubleClick = 0) {
        WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
        WriteChart("APPROACH.BMP", kvtest::PatternChart(1000, 800));
        Start({kvtest::kHarbourEntry, kvtest::kApproachEntry}, Ini(automatic, doubleClick));
        Load("Harbour");
        ASSERT_EQ(frm->UsrWidth(), 800);
        ASSERT_EQ(frm->UsrHeight(), 585);
    }
    // The chart pixel shown at window point w (the overlay moves with the chart).
    QPoint Local(QPoint w) const { return w - QPoint(frm->Map->Left(), frm->Map->Top()); }
    // A move with no button held: Qt's own path for the cursor over the window.
    void Hover(QPoint w) {
        QMouseEvent e(QEvent::MouseMove, QPointF(Local(w)),
                      QPointF(frm->Olay->mapToGlobal(Local(w))), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(frm->Olay, &e);
    }
    void Press(QPoint w) { QTest::mousePress(frm->Olay, Qt::LeftButton, {}, Local(w)); }
    void Drag(QPoint w) { QTest::mouseMove(frm->Olay, Local(w)); }
    void Release(QPoint w) { QTest::mouseRelease(frm->Olay, Qt::LeftButton, {}, Local(w)); }
    // What the window system delivers for a double click at w: press, release, then the double
    // click that stands for the second press (its release comes separately).
    void DoubleClick(QPoint w) {
        Press(w);
        Release(w);
        QTest::mouseDClick(frm->Olay, Qt::LeftButton, {}, Local(w));
    }
    void Mode(uint8_t m) { MouseMode = m; }
    // The pixels of the chart panel that differ between two grabs.
    static std::vector<QPoint> Changed(const QImage& a, const QImage& b) {
        std::vector<QPoint> out;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) out.emplace_back(x, y);
        return out;
    }
    static bool Inverted(const QImage& before, const QImage& after, QPoint p) {
        return (after.pixel(p) & 0xFFFFFF) == (~before.pixel(p) & 0xFFFFFF);
    }
};

// --- The modes -------------------------------------------------------------------------------

TEST_F(MouseModes, EachModeMeasuresDragsOrDoesNothing) {
    StartOn(false);
    const struct {
        uint8_t mode;
        bool measures, drags;
        uint8_t after;  // the mode after the release
    } cases[] = {
        {0, true, false, 0}, {1, false, true, 1}, {2, false, true, 2},  {3, false, true, 3},
        {4, false, true, 4}, {5, true, false, 1}, {6, false, false, 6}, {255, false, false, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        frm->Map->SetLeft(0);
        frm->Map->SetTop(0);
        Mode(c.mode);
        Hover({400, 300});
        Press({400, 300});
        Drag({350, 280});
        EXPECT_EQ(plotter::LineShown, c.measures ? 1 : 0);
        EXPECT_EQ(frm->Map->Left(), c.drags ? -50 : 0);
        EXPECT_EQ(frm->Map->Top(), c.drags ? -20 : 0);
        Release({350, 280});
        EXPECT_EQ(plotter::LineShown, 0) << "the release erases the line";
        EXPECT_EQ(MouseMode, c.after);
    }
}

TEST_F(MouseModes, OnlyTheLeftButtonPressesAndDrags) {
    StartOn(false);
    Hover({400, 300});
    QTest::mousePress(frm->Olay, Qt::RightButton, {}, Local({400, 300}));
    QTest::mouseMove(frm->Olay, Local({300, 300}));
    QTest::mouseRelease(frm->Olay, Qt::RightButton, {}, Local({300, 300}));
    EXPECT_EQ(frm->Map->Left(), 0);
    EXPECT_EQ(plotter::MouseIsDown, 0);
    // A move without the button held after a press and release drags nothing either.
    Press({400, 300});
    Release({400, 300});
    Hover({300, 300});
    EXPECT_EQ(frm->Map->Left(), 0);
}

// --- Dragging the chart ----------------------------------------------------------------------

TEST_F(MouseModes, DraggingMovesTheChartUnderTheMouseWithinItsEdges) {
    StartOn(false);
    ASSERT_EQ(MouseMode, 1);
    const struct {
        QPoint from, to;  // window points
        int left, top;    // the panel afterwards, from (0, 0)
    } cases[] = {
        {{400, 300}, {300, 300}, -100, 0},  // 100 pixels left
        {{400, 300}, {100, 300}, -200, 0},  // 300 left: the right edge stops at the window's
        {{400, 300}, {450, 350}, 0, 0},     // right and down: no gap at the left or top edge
        {{400, 300}, {400, 100}, 0, -200},  // 200 up
        {{400, 300}, {390, 0}, -10, -215},  // 300 up: the lower edge stops at the info line
    };
    for (const auto& c : cases) {
        frm->Map->SetLeft(0);
        frm->Map->SetTop(0);
        Hover(c.from);
        Press(c.from);
        Drag(c.to);
        EXPECT_EQ(frm->Map->Left(), c.left) << c.to.x();
        EXPECT_EQ(frm->Map->Top(), c.top) << c.to.y();
        Release(c.to);
    }
    // In steps: the pressed chart point stays under the mouse, so each step adds its own move.
    frm->Map->SetLeft(0);
    Hover({400, 300});
    Press({400, 300});
    Drag({380, 300});
    EXPECT_EQ(frm->Map->Left(), -20);
    Drag({330, 300});
    EXPECT_EQ(frm->Map->Left(), -70);
    Drag({360, 300});
    EXPECT_EQ(frm->Map->Left(), -40);
    Release({360, 300});
    EXPECT_EQ(frm->Map->Left(), -40) << "the release's resync keeps a position within the limits";
}

// --- The readout -----------------------------------------------------------------------------

TEST_F(MouseModes, ReadoutShowsTheCursorAndItsBearingAndDistanceFromTheBoat) {
    StartOn(false);
    // Chart pixel (500, 400) is 50 24.994 N, 1 19.989 W: -90000 + (20000 * 500 + 500) / 999
    // rounds to -79989, 3030000 + (-10000 * 400 + 400) / 799 to 3024994.
    const struct {
        int32_t boatLat, boatLon;
        const char *dist, *brg;
    } cases[] = {
        {3022994, -79989, " 2.0nm", " 0.0\xB0"},   // 2 miles south of the cursor
        {3024994, -79989, " 0.0nm", "270.0\xB0"},  // on the cursor: the bearing of no distance
        {3024994, -80989, " 0.6nm", "90.0\xB0"},   // 1000 west: 1000 x cos 50.417 = 637
        {3037339, -79989, "12.3nm", "180.0\xB0"},  // 12.345 miles north
    };
    for (const auto& c : cases) {
        // A fix not yet displayed: the mark has not caught up with the boat, the readout has.
        Boat(c.boatLat, c.boatLon);
        Hover({500, 400});
        EXPECT_EQ(plotter::MarkDistText, c.dist);
        EXPECT_EQ(plotter::MarkBrgText, c.brg);
        EXPECT_EQ(plotter::MarkLatText,
                  "50\xB0"
                  "24.994 N");
        EXPECT_EQ(plotter::MarkLonText,
                  "001\xB0"
                  "19.989 W");
    }
    EXPECT_EQ(plotter::CursorPoint.X, 500);
    EXPECT_EQ(plotter::CursorPoint.Y, 400);
    EXPECT_EQ(frm->CursorPos, (navcore::TLatLon{3024994, -79989}));

    // With a mark set the box keeps the mark: moves change the cursor, not the texts.
    frm->SetMark1Click(frm.get());
    plotter::MarkDistText = "mark";
    Hover({100, 100});
    EXPECT_EQ(plotter::MarkDistText, "mark");
    EXPECT_EQ(plotter::CursorPoint.X, 100);
}

TEST_F(MouseModes, NothingHappensBeforeAChartIsLoaded) {
    WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
    Start({kvtest::kHarbourEntry}, Ini(true));
    plotter::MarkDistText = "none";
    frm->UtilMouseMove(frm->Olay, 0, 500, 400);
    EXPECT_EQ(plotter::CursorPoint.X, 0);
    EXPECT_EQ(plotter::MarkDistText, "none");
}

// --- Measuring -------------------------------------------------------------------------------

TEST_F(MouseModes, MeasuringDrawsAnInvertingLineAndErasesItPixelForPixel) {
    StartOn(true);
    ASSERT_EQ(MouseMode, 0);
    Hover({100, 100});
    const QImage before = GrabMap();
    Press({100, 100});
    Drag({300, 250});
    const QImage first = GrabMap();
    const std::vector<QPoint> line = Changed(before, first);
    // A line of 200 x 150 pixels: one pixel a column.
    EXPECT_GE(line.size(), 199u);
    EXPECT_LE(line.size(), 202u);
    for (const QPoint& p : line) {
        EXPECT_TRUE(Inverted(before, first, p)) << p.x() << "," << p.y();
        // Every changed pixel lies on the line from (300, 250) to (100, 100).
        EXPECT_LE(std::abs((p.x() - 100) * 150 - (p.y() - 100) * 200), 200)
            << p.x() << "," << p.y();
    }
    EXPECT_TRUE(Inverted(before, first, {300, 250})) << "the end";
    EXPECT_TRUE(Inverted(before, first, {200, 175})) << "the middle";
    // From the press point (100, 100) = 50 28.749 N 1 27.997 W to the cursor (300, 250) =
    // 50 26.872 N 1 23.993 W: dLat -1877, departure 4004 x cos 50.448 = 2549.7; distance
    // 3166, bearing 180 - atan(2549.7 / 1877) = 126.36.
    EXPECT_EQ(plotter::MarkDistText, " 3.2nm");
    EXPECT_EQ(plotter::MarkBrgText, "126.4\xB0");
    EXPECT_EQ(plotter::MarkLatText,
              "50\xB0"
              "26.872 N");

    // The next move erases the old line and draws the new one.
    Drag({300, 100});
    const QImage second = GrabMap();
    for (const QPoint& p : Changed(before, second)) {
        EXPECT_EQ(p.y(), 100) << "only the new, level line is left: " << p.x() << "," << p.y();
        EXPECT_TRUE(Inverted(before, second, p));
    }
    EXPECT_EQ(Changed(before, second).size(), 200u) << "pixels 101 to 300 of row 100";

    // A repaint of the overlay (the boat moved) keeps the line, and the release erases it.
    frm->Olay->Repaint();
    EXPECT_EQ(Changed(before, GrabMap()).size(), 200u);
    Release({300, 100});
    EXPECT_TRUE(Changed(before, GrabMap()).empty()) << "the picture is restored";
    EXPECT_EQ(plotter::LineShown, 0);
    EXPECT_EQ(plotter::MouseIsDown, 0);
}

TEST_F(MouseModes, AClickOrAZoomErasesTheMeasuringLine) {
    StartOn(true);
    Hover({100, 100});
    const QImage before = GrabMap();
    Press({100, 100});
    Drag({200, 100});
    ASSERT_EQ(plotter::LineShown, 1);
    frm->UtilClick(frm->Olay);
    EXPECT_EQ(plotter::LineShown, 0);
    EXPECT_TRUE(Changed(before, GrabMap()).empty());
    frm->UtilClick(frm->Olay);  // no line: nothing to erase, nothing drawn
    EXPECT_TRUE(Changed(before, GrabMap()).empty());

    Drag({200, 150});
    EXPECT_EQ(plotter::LineShown, 0) << "the click ended the measuring drag";
    Release({200, 150});

    Hover({100, 100});
    Press({100, 100});
    Drag({200, 150});
    ASSERT_EQ(plotter::LineShown, 1);
    frm->ZoomIn1Click(frm.get());
    EXPECT_EQ(plotter::LineShown, 0);
    EXPECT_EQ(plotter::MouseIsDown, 0);
    Release({200, 150});
}

// --- The double click ------------------------------------------------------------------------

TEST_F(MouseModes, DoubleClickInMoveChartModeMeasuresWithSettingZero) {
    StartOn(false, 0);
    ASSERT_EQ(MouseMode, 1);
    Hover({400, 300});
    const QImage before = GrabMap();
    DoubleClick({400, 300});
    EXPECT_EQ(MouseMode, 5);
    Drag({400, 200});  // the double click's second press, held and dragged
    EXPECT_EQ(plotter::LineShown, 1);
    EXPECT_EQ(frm->Map->Left(), 0);
    EXPECT_EQ(frm->Map->Top(), 0) << "the chart does not move while measuring";
    // 100 pixels straight up: 3030000 + (-10000 * 200 + 400) / 799 = 3027497.4 rounds to
    // 3027497, against 3026246 at row 300: 1251 north.
    EXPECT_EQ(plotter::MarkDistText, " 1.3nm");
    EXPECT_EQ(plotter::MarkBrgText, " 0.0\xB0");
    Release({400, 200});
    EXPECT_EQ(MouseMode, 1) << "after the release the mode is move-chart again";
    EXPECT_TRUE(Changed(before, GrabMap()).empty());
    // The next drag moves the chart again.
    Press({400, 300});
    Drag({300, 300});
    EXPECT_EQ(frm->Map->Left(), -100);
    Release({300, 300});
}

TEST_F(MouseModes, DoubleClickSettingOneOrOtherValuesDoNotMeasure) {
    StartOn(false, 1);
    for (int16_t setting : {1, 2, -1}) {
        SCOPED_TRACE(setting);
        navcore::DoubleClickAction = setting;
        frm->Map->SetLeft(0);
        Hover({400, 300});
        DoubleClick({400, 300});
        EXPECT_EQ(MouseMode, 1);
        Drag({300, 300});
        EXPECT_EQ(plotter::LineShown, 0);
        EXPECT_EQ(frm->Map->Left(), -100) << "the second press drags the chart";
        Release({300, 300});
    }
}

TEST_F(MouseModes, DoubleClickInTheOtherModesChangesNoMode) {
    StartOn(true);
    for (uint8_t m : {0, 2, 5, 6}) {
        Mode(m);
        frm->UtilDblClick(frm->Olay);
        EXPECT_EQ(MouseMode, m);
    }
    Mode(0);
    Hover({100, 100});
    DoubleClick({100, 100});
    EXPECT_EQ(MouseMode, 0);
    Drag({100, 200});
    EXPECT_EQ(plotter::LineShown, 1) << "in automatic mode the second press measures as any press";
    Release({100, 200});
}

TEST_F(MouseModes, DoubleClicksAddAndInsertWaypointsAtTheCursor) {
    StartOn(false);
    const auto at = [&](int i) {
        markers::Tmark* m = frm->RouteControl->FirstMark;
        for (int k = 0; k < i && m != nullptr; ++k)
            m = m->Next;
        return m != nullptr ? m->Waypoint().Position() : navcore::TLatLon{0, 0};
    };
    // Chart pixels: x 200 is 1 25.995 W, 300 1 23.993 W, 400 1 21.991 W; y 200 is 50 27.497 N,
    // 210 50 27.372 N.
    Mode(3);
    Hover({200, 200});
    DoubleClick({200, 200});
    Release({200, 200});
    Hover({400, 200});
    DoubleClick({400, 200});
    Release({400, 200});
    ASSERT_EQ(frm->RouteControl->Count, 2);
    EXPECT_EQ(at(0), (navcore::TLatLon{3027497, -85995}));
    EXPECT_EQ(at(1), (navcore::TLatLon{3027497, -81991}));
    EXPECT_EQ(MouseMode, 3);

    // Insert: into the leg between them, not behind the last.
    Mode(4);
    Hover({300, 210});
    DoubleClick({300, 210});
    Release({300, 210});
    ASSERT_EQ(frm->RouteControl->Count, 3);
    EXPECT_EQ(at(0), (navcore::TLatLon{3027497, -85995}));
    EXPECT_EQ(at(1), (navcore::TLatLon{3027372, -83993}));
    EXPECT_EQ(at(2), (navcore::TLatLon{3027497, -81991}));

    // In both modes the double click's second press, held, drags the chart.
    Hover({500, 500});
    DoubleClick({500, 500});
    Drag({450, 500});
    EXPECT_EQ(frm->Map->Left(), -50);
    Release({450, 500});
    EXPECT_EQ(frm->RouteControl->Count, 4);

    // The other modes add nothing.
    for (uint8_t m : {0, 1, 2, 5, 6}) {
        Mode(m);
        frm->UtilDblClick(frm->Olay);
    }
    EXPECT_EQ(frm->RouteControl->Count, 4);
}

// --- Marks -----------------------------------------------------------------------------------

TEST_F(MouseModes, MarkSymbolFollowsItsPositionThroughZoomAndChartChange) {
    StartOn(false);
    Boat(3025000, -80000);
    Hover({400, 300});
    frm->SetMark1Click(frm.get());
    // Pixel (400, 300) is 50 26.246 N 1 21.991 W, which is shown at (401, 301): the two
    // directions of the georeference scale by 999 and 1000.
    EXPECT_EQ(plotter::MarkPos, (navcore::TLatLon{3026246, -81991}));
    EXPECT_TRUE(frm->DestMarker->Visible());
    EXPECT_EQ(frm->DestMarker->Left(), 393);
    EXPECT_EQ(frm->DestMarker->Top(), 293);

    // Zoomed in to 1500 x 1200: (10000 + 8009 * 1500) / 20000 = 601.2, (-5000 - 3754 * 1200) /
    // -10000 = 451.0.
    frm->ZoomIn1Click(frm.get());
    EXPECT_EQ(frm->Img->Width(), 1500);
    EXPECT_EQ(frm->DestMarker->Left(), 593);
    EXPECT_EQ(frm->DestMarker->Top(), 443);
    EXPECT_TRUE(frm->DestMarker->Visible());

    // Another chart, east of the mark: the symbol is hidden, the mark stays set and its readout
    // goes on.
    Load("Approach");
    EXPECT_FALSE(frm->DestMarker->Visible());
    EXPECT_TRUE(frm->MarkSet);
    frm->ShowBoat();
    EXPECT_EQ(plotter::MarkLonText,
              "001\xB0"
              "21.991 W");
    EXPECT_EQ(plotter::MarkPos, (navcore::TLatLon{3026246, -81991}));
    // A drag's release resyncs too: still hidden.
    Hover({400, 300});
    Press({400, 300});
    Release({400, 300});
    EXPECT_FALSE(frm->DestMarker->Visible());

    // Back on the Harbour chart at its own size.
    Load("Harbour");
    EXPECT_TRUE(frm->DestMarker->Visible());
    EXPECT_EQ(frm->DestMarker->Left(), 393);
    EXPECT_EQ(frm->DestMarker->Top(), 293);

    // Cleared: the mark follows the boat again.
    frm->ClearMark1Click(frm.get());
    EXPECT_FALSE(frm->DestMarker->Visible());
    EXPECT_FALSE(frm->MarkSet);
    EXPECT_EQ(plotter::MarkPos, navcore::BoatData.Position());
    frm->ZoomIn1Click(frm.get());
    EXPECT_FALSE(frm->DestMarker->Visible()) << "no resync shows a cleared mark";
}

// Through the window system: the cursor over the mark symbol or the boat symbol is over the
// chart, so a press there measures from the mark or the boat.
TEST_F(MouseModes, ThePressOnTheMarkOrTheBoatSymbolMeasuresFromIt) {
    StartOn(true);
    Boat(3027506, -84010);  // chart pixel (300, 200)
    frm->MANOVERBOARD1Click(frm.get());
    ASSERT_TRUE(frm->DestMarker->Visible());
    frm->BoatC->SetBounds(290, 190, 20, 20);
    frm->BoatC->SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    QWindow* win = frm->windowHandle();
    const auto window = [&](QPoint chart) { return frm->Map->mapTo(frm.get(), chart); };
    QTest::mouseMove(win, window({301, 201}));
    EXPECT_EQ(plotter::CursorPoint.X, 301);
    EXPECT_EQ(plotter::CursorPoint.Y, 201);
    QTest::mousePress(win, Qt::LeftButton, {}, window({301, 201}));
    EXPECT_EQ(plotter::MouseIsDown, 1);
    QTest::mouseMove(win, window({350, 201}));
    EXPECT_EQ(plotter::LineShown, 1);
    EXPECT_EQ(plotter::DragRect.Left, 301);
    EXPECT_EQ(plotter::DragRect.Right, 350);
    QTest::mouseRelease(win, Qt::LeftButton, {}, window({350, 201}));
    EXPECT_EQ(plotter::LineShown, 0);
}

TEST_F(MouseModes, ManOverboardMarksTheBoatsPositionNotItsLastDrawnPixel) {
    StartOn(false);
    // The boat at 50 27.506 N 1 24.010 W is at chart pixel (300, 200): (10000 + 5990 * 1000) /
    // 20000 = 300.0, (-5000 - 2494 * 800) / -10000 = 200.0.
    Boat(3027506, -84010);
    navcore::BoatData.ScreenX = 10;  // where the symbol was last drawn, before the fix
    navcore::BoatData.ScreenY = 10;
    frm->MANOVERBOARD1Click(frm.get());
    EXPECT_EQ(plotter::MarkPos, (navcore::TLatLon{3027506, -84010}));
    EXPECT_TRUE(frm->DestMarker->Visible());
    EXPECT_EQ(frm->DestMarker->Left(), 292);
    EXPECT_EQ(frm->DestMarker->Top(), 192);
    EXPECT_EQ(frm->DestMarker->Width(), 16);

    // The boat sails on one mile north: the readout gives the way back to the mark.
    Boat(3028506, -84010);
    frm->ShowBoat();
    EXPECT_EQ(plotter::MarkDistText, " 1.0nm");
    EXPECT_EQ(plotter::MarkBrgText, "180.0\xB0");
    EXPECT_EQ(plotter::MarkLatText,
              "50\xB0"
              "27.506 N");
    EXPECT_EQ(plotter::MarkPos, (navcore::TLatLon{3027506, -84010})) << "the mark stays";
    EXPECT_EQ(frm->DestMarker->Left(), 292);

    // A boat off the chart: the mark is set, its symbol hidden.
    Boat(3040000, -84010);
    frm->MANOVERBOARD1Click(frm.get());
    EXPECT_TRUE(frm->MarkSet);
    EXPECT_FALSE(frm->DestMarker->Visible());
    EXPECT_EQ(plotter::MarkPos.Lat, 3040000);
}

}  // namespace

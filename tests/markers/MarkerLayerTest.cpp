// The markers on a chart panel: painting, legs on a grabbed overlay, the mouse through the
// overlay, hints, and that a moved marker does not repaint the overlay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "RouteTestKit.h"
#include "markers/MarkerLayer.h"
#include "widgets/Controls.h"

namespace {

using markers::Tmark;

class MarkerLayer : public ::testing::Test {
  protected:
    MarkerLayer() {
        navcore::ResetGlobals();
        navcore::DefaultSpeed = 6;
        navcore::DefaultXTE = 250;
        panel.SetBounds(0, 0, 600, 600);
        panel.SetBevelOuter(widgets::bvNone);
        panel.SetColor(widgets::clWhite);
        overlay = new widgets::TPaintBox(&panel);
        overlay->SetBounds(0, 0, 600, 600);
        overlay->OnPaint = [this](widgets::TObject*) {
            ++overlayPaints;
            route.PaintLegs();
        };
        overlay->OnMouseDown = [this](widgets::TObject*, widgets::TMouseButton,
                                      widgets::TShiftState, int32_t, int32_t) { ++overlayPresses; };
        route.WorldConvert = &world;
        layer = new markers::TMarkerLayer(&panel, overlay, route);
        panel.show();
        QApplication::processEvents();
    }
    ~MarkerLayer() override { navcore::ResetGlobals(); }

    Tmark* Add(int16_t x, int16_t y) {
        route.AppendWaypoint({x, y});
        return route.CurrentMark;
    }
    QImage Grab() {
        QApplication::processEvents();
        return panel.grab().toImage();
    }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, QPointF(at), overlay->mapToGlobal(QPointF(at)), button, buttons, mods);
        QApplication::sendEvent(overlay, &e);
    }
    static bool IsBlack(const QImage& img, int x, int y) {
        const QColor c = img.pixelColor(x, y);
        return c.red() < 80 && c.green() < 80 && c.blue() < 80;
    }
    static int BlackIn(const QImage& img, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += IsBlack(img, x, y);
        return n;
    }

    navcore::TWorldConvert world = kvtest::EquatorChart();
    markers::TRouteControl route;  // outlives the panel's children
    widgets::TPanel panel;
    widgets::TPaintBox* overlay = nullptr;
    markers::TMarkerLayer* layer = nullptr;
    int overlayPaints = 0;
    int overlayPresses = 0;
};

TEST_F(MarkerLayer, LegsAreDottedLinesFromCentreToCentre) {
    Add(100, 300);
    Add(300, 300);
    route.SetAllPlain();
    const QImage img = Grab();
    // Along the leg, between the markers: black and white pixels alternate.
    int black = 0, changes = 0;
    for (int x = 120; x < 280; ++x) {
        black += IsBlack(img, x, 300);
        changes += IsBlack(img, x, 300) != IsBlack(img, x + 1, 300);
    }
    EXPECT_GT(black, 40);
    EXPECT_LT(black, 120);
    EXPECT_GT(changes, 40);
    // One pixel wide: nothing above or below the line.
    EXPECT_EQ(BlackIn(img, 120, 298, 280, 299), 0);
    EXPECT_EQ(BlackIn(img, 120, 301, 280, 302), 0);
    // The markers: a black circle around (100, 300), its inside clear; the last a black square.
    EXPECT_TRUE(IsBlack(img, 95, 300) || IsBlack(img, 96, 300));
    EXPECT_TRUE(IsBlack(img, 100, 295) || IsBlack(img, 100, 296));
    EXPECT_FALSE(IsBlack(img, 100, 300 - 3));
    EXPECT_TRUE(IsBlack(img, 295, 295) || IsBlack(img, 296, 296));  // a square's corner
    EXPECT_FALSE(IsBlack(img, 95, 295));                            // a circle has none
    // Selected: red.
    route.FirstMark->SetLook(markers::kThisOnly, markers::kLookSelected);
    const QImage sel = Grab();
    const QColor c =
        sel.pixelColor(95, 300).red() > 200 ? sel.pixelColor(95, 300) : sel.pixelColor(96, 300);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);
}

TEST_F(MarkerLayer, LegsToFarPointsKeepTheirDirection) {
    Add(300, 300);
    // A waypoint far off the chart, about pixel (70300, 35300): beyond 16 bits.
    Tmark* far = Add(10, 10);
    markers::TWaypoint w = far->Waypoint();
    w.Lon = 7030000;
    w.Lat = 60000 - 3530000;
    far->SetWaypoint(w);
    route.RepositionMarkers();
    EXPECT_FALSE(far->Visible());
    overlay->Invalidate();
    const QImage img = Grab();
    // The true line passes x = 500 at y = 300 + 200 * 35000 / 70000 = 400; a line to the 16-bit
    // held pixel (32767, 32767) would pass it at y = 500.
    EXPECT_GT(BlackIn(img, 490, 390, 510, 410), 0);
    EXPECT_EQ(BlackIn(img, 480, 480, 520, 520), 0);
}

TEST_F(MarkerLayer, LegsBetweenTwoHiddenMarkersAreNotDrawn) {
    // A (100, 100) on the chart, B (-100, 300) and C (700, 300) off it, D (300, 100) on it: the
    // leg B-C would cross the chart along y = 300 but is not drawn; A-B and C-D are.
    Tmark* a = Add(100, 100);
    Tmark* b = Add(10, 10);
    Tmark* c = Add(10, 10);
    Add(300, 100);
    markers::TWaypoint w = b->Waypoint();
    w.Lon = -10000;
    w.Lat = 60000 - 30000;
    b->SetWaypoint(w);
    w.Lon = 70000;
    c->SetWaypoint(w);
    route.RepositionMarkers();
    route.SetAllPlain();
    ASSERT_TRUE(a->Visible());
    ASSERT_FALSE(b->Visible());
    ASSERT_FALSE(c->Visible());
    overlay->Invalidate();
    const QImage img = Grab();
    EXPECT_EQ(BlackIn(img, 0, 295, 599, 305), 0);    // no B-C
    EXPECT_GT(BlackIn(img, 0, 150, 90, 200), 0);     // A-B leaves the chart at (0, 200)
    EXPECT_GT(BlackIn(img, 490, 190, 510, 210), 0);  // C-D passes (500, 200)
}

TEST_F(MarkerLayer, TheMouseReachesTheMarkerUnderIt) {
    Tmark* a = Add(100, 300);
    Tmark* b = Add(300, 300);
    // Beside the markers the overlay has the press.
    Send(QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {200, 200}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(overlayPresses, 1);
    // On A: a plain click selects it alone; the overlay sees nothing.
    Send(QEvent::MouseButtonPress, {103, 302}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {103, 302}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(overlayPresses, 1);
    EXPECT_TRUE(a->Selected());
    EXPECT_FALSE(b->Selected());
    // Ctrl on B.
    Send(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    Send(QEvent::MouseButtonRelease, {300, 300}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    EXPECT_TRUE(a->Selected());
    EXPECT_TRUE(b->Selected());
    EXPECT_TRUE(route.MultiSelected);
    // A drag of A: three moves ignored, the fourth and fifth follow; the overlay is not repainted
    // until the release.
    route.Modified = false;
    Send(QEvent::MouseButtonPress, {100, 300}, Qt::LeftButton, Qt::LeftButton);
    QApplication::processEvents();
    const int paints = overlayPaints;
    for (int i = 0; i < 3; ++i)
        Send(QEvent::MouseMove, {150, 320}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(a->CenterPoint(), (navcore::TPoint{100, 300}));
    Send(QEvent::MouseMove, {150, 320}, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseMove, {160, 330}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(a->CenterPoint(), (navcore::TPoint{160, 330}));
    QApplication::processEvents();
    EXPECT_EQ(overlayPaints, paints);
    Send(QEvent::MouseButtonRelease, {160, 330}, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_TRUE(route.Modified);
    EXPECT_EQ(a->Waypoint().Position(), world.PointToPos({160, 330}));
    EXPECT_EQ(overlayPaints, paints + 1);
    EXPECT_EQ(layer->MarkerAt(160, 330), a);
    EXPECT_EQ(layer->MarkerAt(100, 300), nullptr);
    EXPECT_EQ(overlayPresses, 1);
    // The marker pressed last lies on top where two overlap.
    b->CenterAt({165, 335});
    EXPECT_EQ(layer->MarkerAt(162, 332), a);  // pressed after B was made
    Send(QEvent::MouseButtonPress, {169, 339}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {169, 339}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(layer->MarkerAt(162, 332), b);
}

TEST_F(MarkerLayer, HintsShowWhileSwitchedOn) {
    Tmark* a = Add(100, 300);
    const auto tip = [this](QPoint at) {
        QToolTip::hideText();
        QHelpEvent e(QEvent::ToolTip, at, overlay->mapToGlobal(at));
        const bool taken = QApplication::sendEvent(overlay, &e) && e.isAccepted();
        return std::make_pair(taken, QToolTip::text());
    };
    EXPECT_TRUE(tip({100, 300}).second.isEmpty());  // hint off
    a->SetInfoHint(true);
    const QString want = widgets::ToQt(a->Hint()).replace('\r', '\n');
    EXPECT_EQ(want.count('\n'), 1);
    EXPECT_EQ(tip({100, 300}).second, want);
}

TEST_F(MarkerLayer, ThousandsOfMarkersAreOneWidget) {
    for (int i = 0; i < 3000; ++i)
        Add(static_cast<int16_t>(i % 600), static_cast<int16_t>((i / 600) * 100 + 50));
    EXPECT_EQ(panel.findChildren<QWidget*>().size(), 2);  // the overlay and the layer
    route.EmptyRoute();
    EXPECT_EQ(layer->MarkerAt(0, 50), nullptr);
}

}  // namespace

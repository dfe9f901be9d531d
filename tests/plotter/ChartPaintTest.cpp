// What the window paints when the chart is drawn and when a fix comes: nothing is filled under the
// opaque chart, the dashboard is left alone unless one of its texts changed, a fix repaints only
// the places of the boat, its heading line and rings and what changed with it, the trace's ink is
// not replayed at every paint, and the window after a fix shows what a full repaint shows.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ChartTestKit.h"
#include "markers/RouteControl.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "navcore/Nmea.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"

namespace {

// Counts the paint events of a set of widgets and keeps the region each one painted.
class PaintWatch : public QObject {
  public:
    // w and, with children, every widget below it.
    void Watch(QWidget* w, bool children = false) {
        w->installEventFilter(this);
        watched_.push_back(w);
        if (children)
            for (QWidget* c : w->findChildren<QWidget*>()) {
                c->installEventFilter(this);
                watched_.push_back(c);
            }
    }
    ~PaintWatch() override {
        for (QWidget* w : watched_)
            w->removeEventFilter(this);
    }
    void Clear() {
        count_.clear();
        region_.clear();
    }
    int Count(const QWidget* w) const {
        auto it = count_.find(w);
        return it == count_.end() ? 0 : it->second;
    }
    int Total() const {
        int n = 0;
        for (const auto& c : count_)
            n += c.second;
        return n;
    }
    QRegion Region(const QWidget* w) const {
        auto it = region_.find(w);
        return it == region_.end() ? QRegion() : it->second;
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(o);
            ++count_[w];
            region_[w] += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }

  private:
    std::vector<QWidget*> watched_;
    std::map<const QWidget*, int> count_;
    std::map<const QWidget*, QRegion> region_;
};

class ChartPaint : public kvtest::ChartFixture {
  protected:
    // The harbour chart (1000 x 800) in a window of 800 x 600 with the dashboard, manual mode,
    // the boat at pixel (300, 400) of the chart heading east, the window painted once.
    void StartOnHarbour(const std::string& state = "") {
        WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
        WriteChart("APPROACH.BMP", kvtest::PatternChart(1000, 800));
        Start({kvtest::kHarbourEntry, kvtest::kApproachEntry},
              "[Program Setup]\r\nShow Time=1\r\nTrace Time=0\r\nTrace Distance=0\r\n"
              "Trace CompDev=0\r\n[Program State]\r\nDashboard=1\r\nShow Rings=1\r\n"
              "Auto Scroll=0\r\n" +
                  state);
        Boat(3025000, -84000, 90, 6);
        Load("Harbour");
        navcore::BoatData.ForceRedraw = true;
        frm->ShowBoat();
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // A fix read as the port brings it (an RMC sentence at 6 knots): route following, the trace
    // and the display, one tick after the one before.
    void Fix(int32_t lat, int32_t lon, int courseDeg = 90) {
        auto field = [](int32_t v, int deg) {
            const int32_t a = v < 0 ? -v : v;
            char b[32];
            std::snprintf(b, sizeof b, "%0*d%02d.%03d", deg, a / 60000, (a % 60000) / 1000,
                          a % 1000);
            return std::string(b);
        };
        const std::string s =
            navcore::AddChecksum("$GPRMC,120000,A," + field(lat, 2) + (lat < 0 ? ",S," : ",N,") +
                                 field(lon, 3) + (lon < 0 ? ",W," : ",E,") + "6.0," +
                                 std::to_string(courseDeg) + ".0,291226,1.0,E") +
            "\r\n";
        Ticks(1);
        frm->AssembleBytes(s.data(), static_cast<int>(s.size()));
        Settle();
    }
    // What the window shows now, as its backing store holds it (what the repaints made).
    QImage Shown() const {
        return frm->screen()
            ->grabWindow(frm->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The window painted whole anew, nothing kept drawn used, the legs painted by the overlay.
    QImage Full() const {
        frm->Img->KeepOverlay(nullptr);
        frm->Img->DropKept();
        const QImage full = frm->grab().toImage().convertToFormat(QImage::Format_RGB32);
        frm->Img->KeepOverlay(frm->Olay);
        Settle();
        return full;
    }
    // Pixels that differ between a and b in the chart area.
    int Differ(const QImage& a, const QImage& b) const {
        const int w = frm->UsrWidth(), h = frm->UsrHeight();
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) ++n;
        return n;
    }
    // A route of waypoints at chart pixels, followed.
    void Follow(const std::vector<QPoint>& points) {
        for (const QPoint& p : points)
            frm->RouteControl->AppendWaypoint(
                {static_cast<int16_t>(p.x()), static_cast<int16_t>(p.y())});
        frm->RteActiveClick(nullptr);
        ASSERT_TRUE(frm->RouteControl->Following);
        Settle();
    }
};

// Under the chart neither the window nor the chart panel fills a background: the opaque chart
// covers it, and a paint of the chart reaches neither of them.
TEST_F(ChartPaint, NothingIsFilledUnderTheChart) {
    StartOnHarbour();
    PaintWatch watch;
    watch.Watch(frm.get());
    watch.Watch(frm->Map);
    watch.Watch(frm->Img);
    frm->Img->Repaint();
    EXPECT_GT(watch.Count(frm->Img), 0) << "the chart is painted";
    EXPECT_EQ(watch.Count(frm->Map), 0) << "the chart panel under the chart";
    EXPECT_EQ(watch.Count(frm.get()), 0) << "the window under the chart";
}

// The chart repainting, scrolling or zooming leaves the dashboard and the info line alone; a
// dashboard text that changes repaints its label.
TEST_F(ChartPaint, ChartPaintLeavesTheDashboardAlone) {
    StartOnHarbour();
    ASSERT_TRUE(frm->DashBoard->isVisible());
    PaintWatch watch;
    watch.Watch(frm->DashBoard, true);
    watch.Watch(frm->InfoList, true);
    const struct {
        const char* what;
        std::function<void()> paint;
    } cases[] = {
        {"the chart repainted", [this] { frm->Img->Repaint(); }},
        {"the overlay repainted", [this] { frm->Olay->Repaint(); }},
        {"the chart invalidated", [this] { frm->Img->Invalidate(); }},
        {"the chart scrolled", [this] { frm->Map->SetLeft(frm->Map->Left() - 7); }},
        {"the chart zoomed", [this] { frm->ZoomIn1Click(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settle();
        watch.Clear();
        c.paint();
        Settle();
        EXPECT_EQ(watch.Total(), 0);
    }
    watch.Clear();
    plotter::BoatLatText = "50\xB0 24.000 N";
    frm->ShowInfo();
    Settle();
    EXPECT_GT(watch.Count(frm->DBBLat), 0) << "a changed text is shown";
}

// A fix repaints where the boat, its heading line and rings were and are now: not the legs and
// markers of the route far from it, nor the rest of the chart.
TEST_F(ChartPaint, AFixRepaintsOnlyWhereTheBoatWasAndIs) {
    StartOnHarbour();
    ASSERT_EQ(navcore::BoatData.ScreenX, 300);
    ASSERT_EQ(navcore::BoatData.ScreenY, 400);
    ASSERT_EQ(navcore::BoatData.PixPerNM, 79);
    // The boat on the first leg, far from its ends, the other legs along the edges of the view.
    Follow({{40, 400}, {640, 400}, {640, 40}, {40, 40}, {40, 560}});
    Fix(3025000, -83990);  // the dashboard and the route's look settle
    PaintWatch watch;
    watch.Watch(frm->Img);
    watch.Watch(frm->Olay);
    const int16_t x = navcore::BoatData.ScreenX, y = navcore::BoatData.ScreenY;
    Fix(3024950, -83960);
    ASSERT_NE(navcore::BoatData.ScreenX, x);
    // The heading line reaches 1.5 miles (118 pixels), the ring 79 pixels: all within 140 pixels
    // of the old and the new place.
    const QRegion near =
        QRegion(QRect(x - 140, y - 140, 280, 280)) +
        QRect(navcore::BoatData.ScreenX - 140, navcore::BoatData.ScreenY - 140, 280, 280);
    const QRegion painted = watch.Region(frm->Img);
    EXPECT_TRUE(painted.contains(QPoint(x, y))) << "the old place";
    EXPECT_TRUE(painted.contains(QPoint(navcore::BoatData.ScreenX, navcore::BoatData.ScreenY)))
        << "the new place";
    EXPECT_TRUE((painted - near).isEmpty())
        << "painted beyond the boat: " << (painted - near).boundingRect().x() << ", "
        << (painted - near).boundingRect().y() << " " << (painted - near).boundingRect().width()
        << " x " << (painted - near).boundingRect().height();
    EXPECT_TRUE((watch.Region(frm->Olay) - near).isEmpty()) << "the legs repainted";
}

// A long route in view is drawn once: a fix repaints the legs and markers around the boat from
// what was drawn, it draws none of them again.
TEST_F(ChartPaint, AFixDrawsNoLegOrMarkerOfALongRouteAgain) {
    StartOnHarbour();
    // 120 waypoints in rows across the view, the boat on the first leg between (260, 400) and
    // (340, 400), near its middle.
    std::vector<QPoint> route = {{260, 400}, {340, 400}};
    for (int i = 0; i < 118; ++i)
        route.push_back({620 - (i % 20) * 30, 560 - (i / 20) * 90 - (i % 2) * 10});
    Follow(route);
    Fix(3025000, -83990);
    PaintWatch watch;
    watch.Watch(frm->Img);
    const size_t legs = frm->Olay->OpsPainted();
    const size_t markers = frm->RouteMarkers->MarkersPainted();
    const size_t laid = frm->Olay->PixelsLaid();
    ASSERT_GT(legs, 100u);
    ASSERT_GT(markers, 100u);
    Fix(3024980, -83970);
    const QRegion painted = watch.Region(frm->Img);
    EXPECT_TRUE(painted.contains(QPoint(340, 400))) << "the target's marker lies in the repaint";
    EXPECT_EQ(frm->Olay->OpsPainted(), legs) << "legs drawn again";
    EXPECT_EQ(frm->RouteMarkers->MarkersPainted(), markers) << "markers drawn again";
    // The legs come with the chart from its copy; the overlay lays them itself only over the
    // boat's old and new places, which lie between the two.
    const int boat = frm->BoatC->width() * frm->BoatC->height();
    EXPECT_LE(frm->Olay->PixelsLaid() - laid, static_cast<size_t>(2 * boat));
}

// An 8-bit chart of fine detail: every pixel differs from its neighbours, so that a part painted
// at another offset or scale than a full paint would paint it shows.
kvtest::BmpLayout DetailedChart(int32_t w, int32_t h) {
    kvtest::BmpLayout b;
    b.Width = w;
    b.Height = h;
    b.Bits = 8;
    for (uint32_t i = 0; i < 256; ++i)
        b.Palette.push_back(((i * 37) & 0xFF) << 16 | ((i * 91) & 0xFF) << 8 | ((i * 53) & 0xFF));
    b.Pixel = [](int32_t x, int32_t y) -> uint32_t {
        return static_cast<uint32_t>((x * 7 + y * 13 + (x / 50) * (y / 40)) % 256);
    };
    return b;
}

// While a route is followed, after fixes, a zoom, a scroll and a chart change the window shows
// pixel for pixel what a full repaint of it shows: the chart, the trace, the legs, the markers,
// the boat, its heading line and rings; for a short route and trace and for long ones (kept drawn
// in layers).
TEST_F(ChartPaint, AfterFixesTheWindowEqualsAFullRepaint) {
    const struct {
        const char* what;
        int waypoints;      // beyond the four around the boat, in rows across the chart
        bool traced;        // the trace switched on
        int traceBefore;    // trace segments drawn before the first fix
        int width, height;  // of the harbour chart: 997 x 797 zooms to no exact scale
    } cases[] = {{"a short route and trace", 0, true, 0, 1000, 800},
                 {"a long route and trace", 300, true, 400, 1000, 800},
                 {"a long route and trace on a chart of odd size", 300, true, 400, 997, 797},
                 {"a long route and a short trace", 300, true, 0, 1000, 800},
                 {"a long route without a trace", 300, false, 0, 1000, 800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        WriteChart("HARBOUR.BMP", DetailedChart(c.width, c.height));
        // The harbour's area at half the scale.
        WriteChart("OVERVIEW.BMP", DetailedChart(500, 400));
        Start({kvtest::kHarbourEntry,
               "Overview=OVERVIEW.BMP;50000;05030000N;00130000W;05020000N;00110000W;"},
              "[Program Setup]\r\nShow Time=1\r\nTrace Time=0\r\nTrace Distance=0\r\n"
              "Trace CompDev=0\r\n[Program State]\r\nDashboard=1\r\nShow Rings=1\r\n" +
                  std::string("Show Trace=") + (c.traced ? "1" : "0") + "\r\nAuto Scroll=0\r\n");
        Boat(3025000, -84000, 90, 6);
        Load("Harbour");
        navcore::BoatData.ForceRedraw = true;
        frm->ShowBoat();
        Settle();
        // A trace as the trace draws it: red segments on the chart as shown.
        widgets::TCanvas& trace = frm->Img->ShownCanvas();
        trace.Pen().SetColor(widgets::RGBColor(255, 0, 0));
        for (int i = 0; i < c.traceBefore; ++i) {
            trace.MoveTo(100 + (i % 40) * 15, 300 + (i / 40) * 17);
            trace.LineTo(112 + (i % 40) * 15, 306 + (i / 40) * 17);
        }
        std::vector<QPoint> route = {{150, 420}, {420, 380}, {600, 450}, {900, 300}};
        for (int i = 0; i < c.waypoints; ++i)
            route.push_back({950 - (i % 30) * 31 - (i / 30) * 3, 250 - (i / 30) * 22});
        Follow(route);
        int32_t lat = 3025000, lon = -84000;
        auto sail = [&](int fixes) {
            for (int i = 0; i < fixes; ++i) {
                lon += 60;
                lat += i % 2 == 0 ? 25 : -35;
                Fix(lat, lon, i % 2 == 0 ? 60 : 120);
            }
        };
        const struct {
            const char* what;
            std::function<void()> step;
        } steps[] = {
            {"fixes", [] {}},
            {"a zoom in",
             [this] {
                 plotter::CursorPoint = {navcore::BoatData.ScreenX, navcore::BoatData.ScreenY};
                 frm->ZoomIn1Click(nullptr);
             }},
            {"a scroll",
             [this] {
                 frm->Map->SetLeft(static_cast<int16_t>(frm->Map->Left() - 37));
                 frm->Map->SetTop(static_cast<int16_t>(frm->Map->Top() - 23));
             }},
            {"a scroll beyond the layers",
             [this] {
                 frm->Map->SetLeft(static_cast<int16_t>(frm->Map->Left() - 300));
                 frm->Map->SetTop(static_cast<int16_t>(frm->Map->Top() - 290));
             }},
            {"a zoom out",
             [this] {
                 plotter::CursorPoint = {navcore::BoatData.ScreenX, navcore::BoatData.ScreenY};
                 frm->ZoomOut1Click(nullptr);
                 frm->ZoomOut1Click(nullptr);
             }},
            {"a chart change",
             [this] {
                 Load("Overview");
                 frm->CenterBoat();
             }},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            s.step();
            Settle();
            sail(4);
            ASSERT_TRUE(frm->BoatC->isVisible());
            ASSERT_TRUE(frm->RouteControl->Following);
            if (c.traced) {
                ASSERT_GT(frm->Img->InkOps(), 0u) << "the trace is drawn";
            }
            const QImage shown = Shown();
            const QImage full = Full();
            ASSERT_EQ(shown.size(), full.size());
            EXPECT_EQ(Differ(shown, full), 0);
        }
    }
}

}  // namespace

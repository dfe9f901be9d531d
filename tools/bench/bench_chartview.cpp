// The chart view with a scanned chart of 10,000 x 8,000 pixels (8 bits, 80 MB on disk):
//  - loading it through LoadNewChart's path against a bare QImageReader read of the same file;
//  - one zoom step in and out;
//  - one full paint of the chart view (chart, trace, overlay, symbols) of a 1920 x 1080 window at
//    zoom 1, 2.25 and 0.44, against a bare QPainter::drawImage of the same visible area, and at
//    0.44 after a scroll of one pixel (the combined pixels of the part shown made anew);
//  - the window's paint of its chart area at zoom 1, 2.25 and 0.44, with the boat, its heading
//    line and rings and a trace of 200 and of 2,000 legs in view, to set against the bare
//    drawImage above; and the same chart drawn anew and repainted through the window's backing
//    store;
//  - one fix taken and drawn (the sentence read, the boat moved, the route followed, the
//    autopilot sentence built) with no route, 4 and 5,000 waypoints in view;
//  - the peak memory (ru_maxrss growth) of a load and of zooming and painting.
// The chart is written by the benchmark itself into a temporary directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "markers/RouteControl.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "navcore/Nmea.h"
#include "plotter/Autopilot.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"
#include "widgets/Forms.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kW = 10000, kH = 8000;
constexpr int kWinW = 1920, kWinH = 1080;

void Put16(std::ofstream& o, uint32_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    o.write(b, 2);
}
void Put32(std::ofstream& o, uint32_t v) {
    Put16(o, v & 0xFFFF);
    Put16(o, v >> 16);
}

// An 8-bit chart of 1:25000 (185 pixels a nautical mile, 43' of latitude by 97' of longitude at
// 56 N): sea shades in bands, a coast, a grid every 500 pixels.
void WriteLargeChart(const std::string& path) {
    std::ofstream o(path, std::ios::binary);
    const uint32_t offset = 14 + 40 + 256 * 4;
    const uint32_t data = static_cast<uint32_t>(kW) * kH;  // rows of 10,000 need no padding
    o.write("BM", 2);
    Put32(o, offset + data);
    Put32(o, 0);
    Put32(o, offset);
    Put32(o, 40);
    Put32(o, kW);
    Put32(o, kH);
    Put16(o, 1);
    Put16(o, 8);
    for (uint32_t v : {0u, data, 2835u, 2835u, 256u, 0u})
        Put32(o, v);
    for (uint32_t i = 0; i < 256; ++i)
        Put32(o, (i * 0x010203u) & 0xFFFFFF);
    std::string row(kW, '\0');
    for (int32_t r = 0; r < kH; ++r) {
        const int32_t y = kH - 1 - r;
        const int32_t coast = 6000 + (y % 700) - 350;
        for (int32_t x = 0; x < kW; ++x) {
            uint8_t v = x > coast ? 200 : static_cast<uint8_t>(20 + (x / 400 + y / 300) % 24);
            if (x % 500 == 0 || y % 500 == 0) v = 1;
            row[static_cast<size_t>(x)] = static_cast<char>(v);
        }
        o.write(row.data(), kW);
    }
}

long MaxRssKB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The application, the data directory and the main window on the large chart.
struct World {
    std::string dir;
    std::string chart;
    std::unique_ptr<plotter::TFrm> frm;

    World() {
        static int argc = 1;
        static char name[] = "bench_chartview";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new widgets::TApplication(argc, argv);
        dir = (fs::temp_directory_path() / ("kv-bench-chartview-" + std::to_string(getpid())))
                  .string() +
              "/";
        fs::create_directories(dir + "CHARTS");
        chart = dir + "CHARTS/SURVEY.BMP";
        WriteLargeChart(chart);
        std::ofstream(dir + "KELCHART.DIR", std::ios::binary)
            << "[RegisterdCharts]\r\nSurvey=SURVEY.BMP;25000;05640000N;00300000E;05557000N;"
               "00437000E;\r\n";
        std::ofstream(dir + "KELVANE.INI", std::ios::binary)
            << "[Program State]\r\nShow Trace=0\r\nAuto Scroll=0\r\n";
        setenv("KELVANE_HOME", dir.c_str(), 1);
        navcore::ResetGlobals();
        plotter::ResetPlotState();
        frm = std::make_unique<plotter::TFrm>();
        plotter::Frm = frm.get();
        frm->FormCreate(frm.get());
        frm->ComTimer->SetEnabled(false);
        frm->resize(kWinW, kWinH);
        frm->show();
        navcore::BoatData.Lat = 3378000;  // 56 18 N 3 48 E: the middle of the chart
        navcore::BoatData.Lon = 228000;
    }
    ~World() {
        frm.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Load() {
        navcore::ReadChartEntry("Survey", navcore::CurrentChart);
        frm->LoadNewChart();
        frm->UtilSync();
    }
    // The boat shown, a trace of 200 legs drawn into the chart.
    void Decorate() {
        navcore::BoatData.ForceRedraw = true;
        frm->ShowBoat();
        widgets::TCanvas& c = frm->Img->ShownCanvas();
        c.Pen().SetColor(widgets::clRed);
        c.MoveTo(3000, 3000);
        for (int i = 0; i < 200; ++i)
            c.LineTo(3000 + i * 20, 3000 + (i % 2) * 40 + i * 10);
    }
    // A trace of `legs` legs of 15 pixels drawn into the chart as the trace draws it, in rows
    // across the part of the chart in view.
    void DrawTrace(int legs) {
        widgets::TCanvas& c = frm->Img->ShownCanvas();
        c.Pen().SetColor(widgets::RGBColor(255, 0, 0));
        c.Pen().SetStyle(widgets::psSolid);
        c.Pen().SetMode(widgets::pmCopy);
        const int x0 = -frm->Map->Left() + 40, y0 = -frm->Map->Top() + 60;
        const int span = frm->UsrWidth() - 80;
        int x = 0, y = 0;
        for (int i = 0; i < legs; ++i) {
            c.MoveTo(x0 + x, y0 + y);
            x += 15;
            if (x > span) {
                x = 0;
                y += 8;
            }
            c.LineTo(x0 + x, y0 + y + (i % 2) * 4);
        }
    }
    void Center() {
        plotter::CursorPoint = {static_cast<int16_t>(frm->Img->Width() / 2),
                                static_cast<int16_t>(frm->Img->Height() / 2)};
    }
};

// Made at the first use and kept to the end of the run, when main removes it with its 77 MB
// chart.
World* theWorld = nullptr;
World& TheWorld() {
    if (theWorld == nullptr) theWorld = new World();
    return *theWorld;
}

// Runs first: the peak memory of the first load and of zooming and painting afterwards.
void BM_PeakMemory(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        const long before = MaxRssKB();
        w.Load();
        const long loaded = MaxRssKB();
        w.Decorate();
        QImage target(kWinW, kWinH, QImage::Format_ARGB32_Premultiplied);
        for (int step = 0; step < 2; ++step) {
            w.Center();
            w.frm->ZoomIn1Click(nullptr);
            w.frm->render(&target);
        }
        for (int step = 0; step < 4; ++step) {
            w.Center();
            w.frm->ZoomOut1Click(nullptr);
            w.frm->render(&target);
        }
        w.frm->ZoomNormal1Click(nullptr);
        const long zoomed = MaxRssKB();
        state.counters["decoded_MB"] = double(kW) * kH / 1e6;
        state.counters["load_peak_MB"] = (loaded - before) / 1024.0;
        state.counters["zoom_paint_peak_MB"] = (zoomed - loaded) / 1024.0;
    }
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadNewChart(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state)
        w.Load();
}
BENCHMARK(BM_LoadNewChart)->Unit(benchmark::kMillisecond);

void BM_LoadBareQImage(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        QImageReader reader(QString::fromStdString(w.chart));
        QImage img;
        reader.read(&img);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_LoadBareQImage)->Unit(benchmark::kMillisecond);

// One step in and one out (the commands alone; the paint is measured below).
void BM_ZoomStepInAndOut(benchmark::State& state) {
    World& w = TheWorld();
    w.Load();
    w.Decorate();
    for (auto _ : state) {
        w.Center();
        w.frm->ZoomIn1Click(nullptr);
        w.Center();
        w.frm->ZoomOut1Click(nullptr);
    }
}
BENCHMARK(BM_ZoomStepInAndOut)->Unit(benchmark::kMillisecond);

// Sets the zoom: 0 normal, +n steps in, -n steps out.
void ZoomTo(World& w, int steps) {
    w.Load();
    w.Decorate();
    for (int i = 0; i < steps; ++i) {
        w.Center();
        w.frm->ZoomIn1Click(nullptr);
    }
    for (int i = 0; i < -steps; ++i) {
        w.Center();
        w.frm->ZoomOut1Click(nullptr);
    }
    // The view on the boat (a chart load shows the chart's top left corner).
    w.frm->CenterBoat();
    navcore::BoatData.ForceRedraw = true;
    w.frm->ShowBoat();
}

// True when the boat symbol lies in the part of the chart in view.
bool BoatInView(World& w) {
    const QRect boat(w.frm->BoatC->mapTo(w.frm.get(), QPoint(0, 0)), w.frm->BoatC->size());
    return w.frm->BoatC->isVisible() &&
           QRect(0, 0, w.frm->UsrWidth(), w.frm->UsrHeight()).contains(boat);
}

// The whole window painted (all of its widgets drawn into an image): chart part, trace ink, overlay
// (heading line, rings), boat symbol.
void BM_PaintView(benchmark::State& state) {
    World& w = TheWorld();
    ZoomTo(w, static_cast<int>(state.range(0)));
    QImage target(kWinW, kWinH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        w.frm->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["zoom"] = double(w.frm->Img->Width()) / kW;
}
BENCHMARK(BM_PaintView)->Arg(0)->Arg(2)->Arg(-2)->Unit(benchmark::kMillisecond);

// The whole window painted after the chart has moved by a pixel (the boat followed): the part
// shown at a smaller size is combined anew at each paint.
void BM_PaintViewAfterScroll(benchmark::State& state) {
    World& w = TheWorld();
    ZoomTo(w, static_cast<int>(state.range(0)));
    QImage target(kWinW, kWinH, QImage::Format_ARGB32_Premultiplied);
    // Away from the edges, so that each step shows a column not shown before.
    w.frm->Map->SetLeft(-1000);
    int step = -1;
    for (auto _ : state) {
        w.frm->Map->SetLeft(static_cast<int16_t>(w.frm->Map->Left() + step));
        step = -step;
        w.frm->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["zoom"] = double(w.frm->Img->Width()) / kW;
}
BENCHMARK(BM_PaintViewAfterScroll)->Arg(-2)->Unit(benchmark::kMillisecond);

// The view set for the chart-area paints: zoom step range(0), a trace of range(1) legs, the boat
// with its heading line and rings, all in view. False (the benchmark skipped) when the boat is not.
bool ChartAreaView(World& w, benchmark::State& state) {
    ZoomTo(w, static_cast<int>(state.range(0)));
    w.DrawTrace(static_cast<int>(state.range(1)));
    navcore::BoatData.ForceRedraw = true;
    w.frm->ShowBoat();
    QCoreApplication::processEvents();
    state.counters["zoom"] = double(w.frm->Img->Width()) / kW;
    if (BoatInView(w)) return true;
    state.SkipWithError("the boat is not in view");
    return false;
}

// The window's paint of its chart area (every widget there: the chart, the trace, the overlays,
// the boat) into an image of the window's size, as the bare drawImage below paints.
void BM_PaintChartArea(benchmark::State& state) {
    World& w = TheWorld();
    if (!ChartAreaView(w, state)) return;
    const QRegion area(0, 0, w.frm->UsrWidth(), w.frm->UsrHeight());
    QImage target(kWinW, kWinH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        w.frm->render(&target, QPoint(), area);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PaintChartArea)
    ->ArgNames({"zoom_step", "trace_legs"})
    ->ArgsProduct({{0, 2, -2}, {200, 2000}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The chart drawn anew and repainted at once through the window's backing store (the image
// invalidated: the overlays record their drawing again), the platform's part of a paint included.
void BM_RepaintChartArea(benchmark::State& state) {
    World& w = TheWorld();
    if (!ChartAreaView(w, state)) return;
    for (auto _ : state)
        w.frm->Img->Repaint();
}
BENCHMARK(BM_RepaintChartArea)
    ->ArgNames({"zoom_step", "trace_legs"})
    ->ArgsProduct({{0, 2, -2}, {200, 2000}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// An RMC sentence of the position with its checksum and line end.
std::string Rmc(navcore::TLatLon pos) {
    auto field = [](int32_t v, int deg) {
        const int32_t a = v < 0 ? -v : v;
        char b[32];
        std::snprintf(b, sizeof b, "%0*d%02d.%03d", deg, a / 60000, (a % 60000) / 1000, a % 1000);
        return std::string(b);
    };
    const std::string s = "$GPRMC,120000,A," + field(pos.Lat, 2) + (pos.Lat < 0 ? ",S," : ",N,") +
                          field(pos.Lon, 3) + (pos.Lon < 0 ? ",W," : ",E,") +
                          "6.0,90.0,291226,1.0,E";
    return navcore::AddChecksum(s) + "\r\n";
}

// One fix taken and drawn in the window at zoom 1: the sentence read, the boat moved by a few
// pixels to and fro, the route of range(0) waypoints in view followed and the autopilot sentence
// built (one tick a fix, the autopilot's interval 0).
void BM_FixTakenAndDrawn(benchmark::State& state) {
    World& w = TheWorld();
    ZoomTo(w, 0);
    if (!BoatInView(w)) {
        state.SkipWithError("the boat is not in view");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    markers::TRouteControl& route = *w.frm->RouteControl;
    // Waypoints in rows across the part in view, the boat's leg among them.
    const int x0 = -w.frm->Map->Left() + 40, y0 = -w.frm->Map->Top() + 40;
    const int across = w.frm->UsrWidth() - 80, down = w.frm->UsrHeight() - 80;
    // A single row runs through the middle, where the boat is.
    const int cols = std::max(1, std::min(n, 100));
    const int rows = std::max(1, (n + cols - 1) / cols);
    for (int i = 0; i < n; ++i) {
        const int r = i / cols, k = i % cols;
        const int col = r % 2 == 0 ? k : cols - 1 - k;
        const int y = rows == 1 ? down / 2 : r * down / (rows - 1);
        route.AppendWaypoint({static_cast<int16_t>(x0 + col * across / std::max(1, cols - 1)),
                              static_cast<int16_t>(y0 + y)});
    }
    const navcore::TLatLon at = navcore::BoatData.Position();
    const navcore::TPoint p{plotter::WorldConvert->LonToX(at.Lon),
                            plotter::WorldConvert->LatToY(at.Lat)};
    const navcore::TLatLon there = plotter::WorldConvert->PointToPos(
        {static_cast<int16_t>(p.X + 3), static_cast<int16_t>(p.Y + 2)});
    const std::string sentences[2] = {Rmc(there), Rmc(at)};
    navcore::ShowTime = 1;
    navcore::AutoPUpd = 0;
    navcore::AutoPMsg = 2;
    if (n > 0) {
        w.frm->RteActiveClick(nullptr);
        w.frm->AutoPilot1Click(nullptr);
    }
    QCoreApplication::processEvents();
    int k = 0;
    int64_t drawn = 0;
    for (auto _ : state) {
        navcore::SecTimer.Tick();
        plotter::ResetAutopilot();
        const int16_t before = navcore::BoatData.DrawnX;
        w.frm->AssembleBytes(sentences[k].data(), static_cast<int>(sentences[k].size()));
        if (navcore::BoatData.DrawnX != before) ++drawn;
        k ^= 1;
    }
    const bool following = w.frm->RouteControl->Following;
    if (n > 0) {
        w.frm->AutoPilot1Click(nullptr);
        w.frm->RteActiveClick(nullptr);
    }
    route.Following = false;
    route.EmptyRoute();
    if (drawn != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a fix was not drawn");
    else if (n > 0 && !following)
        state.SkipWithError("the route was not followed");
}
BENCHMARK(BM_FixTakenAndDrawn)
    ->ArgName("waypoints")
    ->Arg(0)
    ->Arg(4)
    ->Arg(5000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The same visible area of the same chart with one bare drawImage.
void BM_PaintBareDrawImage(benchmark::State& state) {
    World& w = TheWorld();
    ZoomTo(w, static_cast<int>(state.range(0)));
    const QImage& chart = w.frm->Img->Picture().Image();
    const double z = double(w.frm->Img->Width()) / kW;
    const int vw = w.frm->UsrWidth(), vh = w.frm->UsrHeight();
    const QRectF src(-w.frm->Map->Left() / z, -w.frm->Map->Top() / z, vw / z, vh / z);
    QImage target(kWinW, kWinH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        p.drawImage(QRectF(0, 0, vw, vh), chart, src);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["zoom"] = z;
}
BENCHMARK(BM_PaintBareDrawImage)
    ->Arg(0)
    ->Arg(2)
    ->Arg(-2)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete theWorld;
    return 0;
}

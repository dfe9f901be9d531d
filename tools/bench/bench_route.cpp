// The route with 1,000 and 5,000 waypoints:
//  - building it by appending waypoints at chart pixels;
//  - importing a trace file of as many points;
//  - one zoom step (x 3/2) with RepositionMarkers and the repaint of the legs and markers of a
//    1600 x 1000 window, and back;
//  - DeleteSelected of every second waypoint (a Ctrl selection).
// Each should grow linearly with the number of waypoints. The trace file is written by the
// benchmark itself into a temporary directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "markers/MarkerLayer.h"
#include "markers/RouteControl.h"
#include "navcore/Globals.h"
#include "navcore/Trace.h"
#include "widgets/Controls.h"
#include "widgets/Forms.h"

namespace {

constexpr int kWinW = 1600, kWinH = 1000;
constexpr int kChartW = 3000, kChartH = 2000;

// A chart of 3000 x 2000 pixels over 50' of latitude and 75' of longitude at 50 N.
navcore::TWorldConvert Chart(int w, int h) {
    navcore::TWorldConvert wc;
    wc.LatTop = 3000000;
    wc.LongLeft = 0;
    wc.LatSpan = -50000;
    wc.LongSpan = 75000;
    wc.NormWidth = kChartW;
    wc.NormHeight = kChartH;
    wc.ViewWidth = static_cast<int16_t>(w);
    wc.ViewHeight = static_cast<int16_t>(h);
    return wc;
}

// Waypoint i of n on a zigzag over the whole chart.
navcore::TPoint PointOf(int i, int n) {
    const int rows = 20;
    const int perRow = (n + rows - 1) / rows;
    const int row = i / perRow, col = i % perRow;
    const int x = 20 + (kChartW - 40) * (row % 2 == 0 ? col : perRow - 1 - col) / perRow;
    return {static_cast<int16_t>(x), static_cast<int16_t>(40 + row * (kChartH - 80) / rows)};
}

bool MakeApplication() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "bench_route";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new widgets::TApplication(argc, argv);
    }
    return true;
}

struct Scene {
    Scene() {
        navcore::ResetGlobals();
        navcore::DefaultSpeed = 6;
        navcore::DefaultXTE = 250;
        char tmpl[] = "/tmp/kv-bench-route-XXXXXX";
        const char* d = mkdtemp(tmpl);
        dir = d ? std::string(d) + "/" : std::string("/tmp/");
        navcore::TraceDir = dir;
        window.setGeometry(0, 0, kWinW, kWinH);
        panel = new widgets::TPanel(&window);
        panel->SetBevelOuter(widgets::bvNone);
        panel->SetColor(widgets::clWhite);
        panel->SetBounds(0, 0, kChartW, kChartH);
        overlay = new widgets::TPaintBox(panel);
        overlay->SetBounds(0, 0, kChartW, kChartH);
        overlay->OnPaint = [this](widgets::TObject*) { route.PaintLegs(); };
        route.WorldConvert = &world;
        layer = new markers::TMarkerLayer(panel, overlay, route);
        window.show();
        QApplication::processEvents();
    }
    ~Scene() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Build(int n) {
        route.EmptyRoute();
        for (int i = 0; i < n; ++i)
            route.AppendWaypoint(PointOf(i, n));
        QApplication::processEvents();
    }
    std::string WriteTrace(int n) {
        const std::string name = "T" + std::to_string(n) + ".TRC";
        std::ofstream out(dir + name, std::ios::binary);
        for (int i = 0; i < n; ++i) {
            navcore::TTracePoint p;
            p.Lat = world.PointToPos(PointOf(i, n)).Lat;
            p.Lon = world.PointToPos(PointOf(i, n)).Lon;
            p.Speed = i % 7 == 0 ? 0 : 5.5L;
            const navcore::TTraceRecord r = navcore::EncodeTracePoint(p);
            out.write(reinterpret_cast<const char*>(r.data()),
                      static_cast<std::streamsize>(r.size()));
        }
        return name;
    }
    void Zoom(int w, int h) {
        world.ViewWidth = static_cast<int16_t>(w);
        world.ViewHeight = static_cast<int16_t>(h);
        panel->SetBounds(0, 0, w, h);
        overlay->SetBounds(0, 0, w, h);
        route.RepositionMarkers();
        overlay->Invalidate();
        window.render(&frame);  // the window's visible area: chart, legs, markers
    }
    bool app = MakeApplication();  // before any widget
    std::string dir;
    navcore::TWorldConvert world = Chart(kChartW, kChartH);
    markers::TRouteControl route;
    widgets::TForm window;
    widgets::TPanel* panel = nullptr;
    widgets::TPaintBox* overlay = nullptr;
    markers::TMarkerLayer* layer = nullptr;
    QImage frame{kWinW, kWinH, QImage::Format_ARGB32_Premultiplied};
};

Scene& S() {
    static Scene* s = new Scene;
    return *s;
}

void BM_AppendWaypoints(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        S().route.EmptyRoute();
        QApplication::processEvents();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i)
            S().route.AppendWaypoint(PointOf(i, n));
        benchmark::DoNotOptimize(S().route.Count);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_AppendWaypoints)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ImportTrace(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string name = S().WriteTrace(n);
    for (auto _ : state) {
        state.PauseTiming();
        S().route.EmptyRoute();
        QApplication::processEvents();
        state.ResumeTiming();
        S().route.ImportTrace(name);
        if (S().route.Count != n) state.SkipWithError("not every point was imported");
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ImportTrace)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// One iteration: a zoom step in and the step back out, each with its repaint (two steps).
void BM_ZoomStepRepaint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    S().Build(n);
    for (auto _ : state) {
        S().Zoom(kChartW * 3 / 2, kChartH * 3 / 2);
        S().Zoom(kChartW, kChartH);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ZoomStepRepaint)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_DeleteEverySecond(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        S().Build(n);
        S().route.SetAllPlain();
        int i = 0;
        for (markers::Tmark* m = S().route.FirstMark; m; m = m->Next, ++i)
            if (i % 2 == 1) m->SetLook(markers::kThisOnly, markers::kLookSelected);
        S().route.MultiSelected = true;
        state.ResumeTiming();
        S().route.DeleteSelected();
        if (S().route.Count != n - n / 2) state.SkipWithError("wrong count after the delete");
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_DeleteEverySecond)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

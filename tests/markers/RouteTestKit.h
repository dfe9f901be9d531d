// Test helpers for the route: a chart georeference of 600 x 600 pixels over one degree by one
// degree from the equator, a view that records what the route tells it, and route builders.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "markers/RouteControl.h"
#include "navcore/Globals.h"
#include "navcore/WorldConvert.h"

namespace kvtest {

// The upper-left corner at 1 degree north, 0 east, the lower-right at the equator and 1 degree
// east: about 100 position units (0.1 minute) a pixel. Lon 60000 is pixel 600 and Lon 60050 pixel
// 601; Lat 0 is pixel 600 and Lat -50 pixel 601.
inline navcore::TWorldConvert EquatorChart() {
    navcore::TWorldConvert wc;
    wc.LatTop = 60000;
    wc.LongLeft = 0;
    wc.LatSpan = -60000;
    wc.LongSpan = 60000;
    wc.ViewWidth = 600;
    wc.ViewHeight = 600;
    wc.NormWidth = 600;
    wc.NormHeight = 600;
    return wc;
}

class RecordingView : public markers::TRouteView {
  public:
    int32_t Width = 600;
    int32_t Height = 600;
    int Invalidations = 0;
    int Changes = 0;
    std::vector<const markers::Tmark*> Freed;
    int32_t OverlayWidth() const override { return Width; }
    int32_t OverlayHeight() const override { return Height; }
    void InvalidateOverlay() override { ++Invalidations; }
    void MarkerChanged(const markers::Tmark&, const markers::TMarkRect&, bool) override {
        ++Changes;
    }
    void MarkerFreed(const markers::Tmark& m) override { Freed.push_back(&m); }
};

// The markers in chain order, checked against the links both ways and against Count.
inline std::vector<markers::Tmark*> Chain(const markers::TRouteControl& r) {
    std::vector<markers::Tmark*> v;
    markers::Tmark* prev = nullptr;
    for (markers::Tmark* m = r.FirstMark; m; m = m->Next) {
        if (m->Prev != prev || v.size() > 40000) return {};  // broken chain
        v.push_back(m);
        prev = m;
    }
    if (prev != r.LastMark) return {};
    return v;
}

// A fixture with a route on the equator chart, default speed 6 knots and limit 250.
class RouteFixture {
  public:
    RouteFixture() {
        navcore::ResetGlobals();
        navcore::DefaultSpeed = 6;
        navcore::DefaultXTE = 250;
        Route.WorldConvert = &World;
        Route.View = &View;
    }
    ~RouteFixture() {
        Route.View = nullptr;
        navcore::ResetGlobals();
    }
    markers::Tmark* Add(int16_t x, int16_t y) {
        Route.AppendWaypoint({x, y});
        return Route.CurrentMark;
    }
    // A waypoint at a position, with speed (knots) and limit.
    markers::Tmark* AddAt(int32_t lat, int32_t lon, long double speed = 6, int32_t xte = 250) {
        markers::Tmark* m = Add(0, 0);
        markers::TWaypoint w = m->Waypoint();
        w.Lat = lat;
        w.Lon = lon;
        w.Speed = speed;
        w.XteMax = xte;
        m->SetWaypoint(w);
        return m;
    }
    navcore::TWorldConvert World = EquatorChart();
    RecordingView View;
    markers::TRouteControl Route;
};

// A fresh directory, removed with the object.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/kv-markers-XXXXXX";
        const char* d = mkdtemp(tmpl);
        dir_ = d ? std::string(d) + "/" : std::string("/tmp/");
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Dir() const { return dir_; }

  private:
    std::string dir_;
};

}  // namespace kvtest

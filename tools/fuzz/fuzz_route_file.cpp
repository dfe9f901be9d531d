// Arbitrary bytes as a route file: the records decode and encode back to the bytes read (a text
// length above 40 excepted, which is cut), and the file loads, replacing a route and merged into
// one of two waypoints, into a sound chain: links both ways, Count the number of markers, every
// whole record one waypoint, ShowRoute on; or the load says why it did not (no waypoints to
// merge, positions that no waypoint can have), changing nothing.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "markers/RouteControl.h"
#include "markers/RouteFile.h"
#include "navcore/Globals.h"
#include "navcore/WorldConvert.h"

namespace fs = std::filesystem;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

const fs::path& Dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("kv-fuzz-route-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

navcore::TWorldConvert& Chart() {
    static navcore::TWorldConvert wc = [] {
        navcore::TWorldConvert c;
        c.LatTop = 60000;
        c.LongLeft = 0;
        c.LatSpan = -60000;
        c.LongSpan = 60000;
        c.ViewWidth = c.NormWidth = 600;
        c.ViewHeight = c.NormHeight = 600;
        return c;
    }();
    return wc;
}

int64_t CheckedChain(const markers::TRouteControl& r) {
    int64_t n = 0;
    const markers::Tmark* prev = nullptr;
    for (const markers::Tmark* m = r.FirstMark; m; m = m->Next) {
        Check(m->Prev == prev);
        Check(++n <= markers::kMaxWaypoints);
        prev = m;
    }
    Check(prev == r.LastMark);
    Check(n == r.Count);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 63 * 300) return 0;
    navcore::DefaultSpeed = 6;
    navcore::DefaultXTE = 250;

    const std::vector<markers::TWaypoint> wps = markers::DecodeRouteFile(data, size);
    Check(wps.size() == size / markers::kWaypointRecordSize);
    for (size_t i = 0; i < wps.size(); ++i) {
        const uint8_t* rec = data + i * markers::kWaypointRecordSize;
        if (rec[22] > markers::kWaypointTextMax) continue;
        const markers::TWaypointRecord back = markers::EncodeWaypoint(wps[i]);
        Check(std::memcmp(back.data(), rec, markers::kWaypointRecordSize) == 0);
    }

    {
        std::ofstream out(Dir() / "F.RTE", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const bool replace : {true, false}) {
        markers::TRouteControl route;
        route.WorldConvert = &Chart();
        route.Dir = Dir().string() + "/";
        for (int i = 0; i < 2; ++i) {
            route.AppendWaypoint({static_cast<int16_t>(10 * i), 0});
        }
        const std::string error = route.LoadRouteFile("F.RTE", "Fuzz", replace);
        if (!markers::RoutePositionProblem(wps).empty()) {
            // Positions that no waypoint can have: no route, refused whole.
            Check(!error.empty());
            Check(CheckedChain(route) == 2);
            continue;
        }
        if (!replace && wps.empty()) {
            // Nothing to merge: said, and the route is kept as it was.
            Check(!error.empty());
            Check(CheckedChain(route) == 2);
            continue;
        }
        Check(error.empty());
        Check(route.ShowRoute);
        const int64_t n = CheckedChain(route);
        Check(n == static_cast<int64_t>(wps.size()) + (replace ? 0 : 2));
        if (!replace && !wps.empty()) Check(route.RouteName.str() == "Merged Routes");
        route.Renumber();
        CheckedChain(route);
        const std::string saved = route.SaveRouteFile("G.RTE", "Saved");
        Check(saved.empty());
        // An empty route has no file: saving it deletes the old one.
        std::error_code ec;
        const auto bytes = fs::file_size(Dir() / "G.RTE", ec);
        Check(n == 0 ? static_cast<bool>(ec)
                     : !ec && static_cast<int64_t>(bytes) ==
                                  n * static_cast<int64_t>(markers::kWaypointRecordSize));
    }
    return 0;
}

// Route files: loading a route file (replace), saving one (written whole, flushed and renamed
// over the old file), and merging a file into a route of the same length, at 1,000 and 5,000
// waypoints (the merge: two routes of half that each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BenchChart.h"
#include "markers/RouteControl.h"
#include "markers/RouteFile.h"
#include "navcore/Globals.h"

namespace fs = std::filesystem;

namespace {

struct Fixture {
    Fixture() {
        dir = fs::temp_directory_path() / ("kv-bench-route-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        route.WorldConvert = &world;
        route.Dir = dir.string() + "/";
        navcore::DefaultSpeed = 6;
        navcore::DefaultXTE = 250;
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A zig-zag route of n waypoints starting at latitude `from`, saved as `name`.
    void Build(int64_t n, int32_t from) {
        route.EmptyRoute();
        for (int64_t i = 0; i < n; ++i) {
            route.AppendWaypoint({0, 0});
            markers::TWaypoint w = route.CurrentMark->Waypoint();
            w.Lat = from + static_cast<int32_t>(i) * 10;
            w.Lon = (i % 2) * 500;
            w.Text = "WP " + std::to_string(i);
            route.CurrentMark->SetWaypoint(w);
        }
    }
    void Save(const std::string& name) {
        if (!route.SaveRouteFile(name, name).empty()) std::abort();
    }
    fs::path dir;
    navcore::TWorldConvert world = kvbench::DegreeChart();
    markers::TRouteControl route;
};

void BM_LoadRouteFile(benchmark::State& state) {
    Fixture f;
    f.Build(state.range(0), 0);
    f.Save("1.RTE");
    for (auto _ : state) {
        if (!f.route.LoadRouteFile("1.RTE", "Loaded", true).empty()) state.SkipWithError("load");
        benchmark::DoNotOptimize(f.route.Count);
    }
    state.SetComplexityN(state.range(0));
}

void BM_SaveRouteFile(benchmark::State& state) {
    Fixture f;
    f.Build(state.range(0), 0);
    for (auto _ : state) {
        if (!f.route.SaveRouteFile("1.RTE", "Saved").empty()) state.SkipWithError("save");
    }
    state.SetComplexityN(state.range(0));
}

// Two routes of range/2 waypoints each; the file's route lies south of the route shown, so the
// merge splices it in front.
void BM_MergeRouteFile(benchmark::State& state) {
    const int64_t half = state.range(0) / 2;
    Fixture f;
    f.Build(half, 0);
    f.Save("1.RTE");
    f.Build(half, static_cast<int32_t>(half) * 10 + 20000);
    f.Save("2.RTE");
    for (auto _ : state) {
        state.PauseTiming();
        if (!f.route.LoadRouteFile("2.RTE", "Second", true).empty()) state.SkipWithError("load");
        state.ResumeTiming();
        if (!f.route.LoadRouteFile("1.RTE", "First", false).empty()) state.SkipWithError("merge");
        benchmark::DoNotOptimize(f.route.Count);
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_LoadRouteFile)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SaveRouteFile)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MergeRouteFile)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();

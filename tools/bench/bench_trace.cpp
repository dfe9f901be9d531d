// Importing a trace file as a route: ImportTrace of 5,000 points beside a bare read of the same
// file and the decoding of its records, in the same run, so that the two can be compared.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchChart.h"
#include "markers/RouteControl.h"
#include "navcore/Globals.h"
#include "navcore/Trace.h"

namespace fs = std::filesystem;

namespace {

// Owns a temporary trace directory: the constructor writes the file and the destructor removes the
// directory with its contents. The path depends only on the process id, so two fixtures alive
// together would share it; each benchmark therefore holds a single local one.
struct Fixture {
    explicit Fixture(int64_t points) {
        dir = fs::temp_directory_path() / ("kv-bench-trace-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        navcore::TraceDir = dir.string() + "/";
        navcore::DefaultSpeed = 6;
        navcore::DefaultXTE = 250;
        route.WorldConvert = &world;
        route.Dir = dir.string() + "/";
        // Local to the constructor, so the stream is flushed and closed before a benchmark opens
        // the file.
        std::ofstream out(dir / "20240615.TRC", std::ios::binary);
        for (int64_t i = 0; i < points; ++i) {
            navcore::TTracePoint p;
            // Neighbouring points always differ: point 3 gets Lat 1030 and Lon 500, point 4 Lat
            // 1040 and Lon 0.
            p.Lat = 1000 + static_cast<int32_t>(i) * 10;
            p.Lon = (i % 2) * 500;
            p.Speed = 6;
            p.Course = 0.5;
            p.FixTime = 45000.5 + static_cast<double>(i) / 86400;
            const navcore::TTraceRecord rec = navcore::EncodeTracePoint(p);
            out.write(reinterpret_cast<const char*>(rec.data()),
                      static_cast<std::streamsize>(rec.size()));
        }
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    // Declared before the route, which keeps a pointer to it, so it is destroyed after the route.
    navcore::TWorldConvert world = kvbench::DegreeChart();
    markers::TRouteControl route;
};

void BM_ImportTrace(benchmark::State& state) {
    Fixture f(state.range(0));
    for (auto _ : state) {
        // Emptying is left out of the timing; each import must start from no waypoints for the
        // exact count check below to hold.
        state.PauseTiming();
        f.route.EmptyRoute();
        state.ResumeTiming();
        f.route.ImportTrace("20240615.TRC");
        if (f.route.Count != state.range(0)) state.SkipWithError("import");
    }
    state.SetComplexityN(state.range(0));
}

// The least any import must do: open the file, read it whole and decode every record.
void BM_ReadAndDecodeTrace(benchmark::State& state) {
    Fixture f(state.range(0));
    const std::string path = (f.dir / "20240615.TRC").string();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // Allocates in the first iteration only; later ones find the size already right.
        bytes.resize(static_cast<size_t>(state.range(0)) * navcore::kTraceRecordSize);
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        ::close(fd);
        // A failed open also ends here, as the read then returns -1. The signed cast keeps that
        // comparison valid.
        if (n != static_cast<ssize_t>(bytes.size())) state.SkipWithError("read");
        int64_t sum = 0;
        for (size_t at = 0; at + navcore::kTraceRecordSize <= bytes.size();
             at += navcore::kTraceRecordSize)
            sum += navcore::DecodeTracePoint(bytes.data() + at).Lat;
        // Uses the sum, so the decoding cannot be optimised away.
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_ReadAndDecodeTrace)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportTrace)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

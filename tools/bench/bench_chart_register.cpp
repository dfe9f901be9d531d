// Chart register: loading a register of 10,000 charts, and the best-chart choice against it with
// the boat moving through an area where many charts overlap.
//
// The register spreads charts of 1:10000 to 1:500000 over the Channel (48°N to 52°N, 6°W to 2°E):
// half of them centred near the boat's track, the rest anywhere in the area. A chart covers about
// 0.4 x 0.6 nautical miles per 1000 of its scale, as a scanned paper chart does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>

#include "navcore/ChartRegister.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "platform/Profile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCharts = 10000;
constexpr int32_t kDeg = 60000;
const navcore::TLatLon kStart{50 * kDeg, -1 * kDeg};  // 50°N 1°W

std::string EditText(int32_t v, bool isLat) {
    return navcore::PackedToEditText(navcore::PackCoord(v), isLat);
}

// The register text: one line a chart, as the calibration tool writes it.
std::string MakeRegister() {
    std::mt19937 rng(12345);
    const int32_t scales[] = {10000, 12500,  20000,  25000,  37500,  50000,
                              75000, 100000, 150000, 200000, 350000, 500000};
    std::uniform_int_distribution<int> pickScale(0, std::size(scales) - 1);
    std::normal_distribution<double> nearTrack(0.0, 15000.0);  // 15 NM around the track
    std::uniform_real_distribution<double> along(0.0, 1.0);
    std::uniform_int_distribution<int32_t> areaLat(48 * kDeg, 52 * kDeg);
    std::uniform_int_distribution<int32_t> areaLon(-6 * kDeg, 2 * kDeg);
    std::string text = "[RegisterdCharts]\r\n";
    for (int i = 0; i < kCharts; ++i) {
        const int32_t scale = scales[pickScale(rng)];
        int32_t lat, lon;
        if (i % 2 == 0) {
            // Near the boat's track: from the start 30 NM to the north-east.
            const double t = along(rng) * 30000.0 / std::sqrt(2.0);
            lat = kStart.Lat + static_cast<int32_t>(t + nearTrack(rng));
            lon = kStart.Lon + static_cast<int32_t>(t * 1.55 + nearTrack(rng) * 1.55);
        } else {
            lat = areaLat(rng);
            lon = areaLon(rng);
        }
        const int32_t halfLat = static_cast<int32_t>(scale * 0.2);
        const int32_t halfLon = static_cast<int32_t>(scale * 0.3 * 1.55);  // 1/cos(50°)
        text += "Chart " + std::to_string(i) + " 1-" + std::to_string(scale) + "=C" +
                std::to_string(i) + ".BMP;" + std::to_string(scale) + ";" +
                EditText(lat + halfLat, true) + ";" + EditText(lon - halfLon, false) + ";" +
                EditText(lat - halfLat, true) + ";" + EditText(lon + halfLon, false) + ";\r\n";
    }
    return text;
}

class RegisterFiles {
  public:
    RegisterFiles()
        : dir_(fs::temp_directory_path() / ("kv-bench-chartreg-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        text_ = MakeRegister();
    }
    ~RegisterFiles() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A new register file.
    std::string Fresh() {
        const fs::path p = dir_ / ("KELCHART" + std::to_string(serial_++) + ".DIR");
        std::ofstream(p, std::ios::binary) << text_;
        return p.string();
    }
    void Remove(const std::string& file) {
        std::error_code ec;
        fs::remove(file, ec);
    }

  private:
    fs::path dir_;
    std::string text_;
    int serial_ = 0;
};

RegisterFiles& Files() {
    static RegisterFiles files;
    return files;
}

// The register read from its file, as at program start: the parsed copy of the file is forgotten
// before each load.
void BM_LoadChartRegisterCold(benchmark::State& state) {
    navcore::ResetGlobals();
    navcore::ChartRegFileName = Files().Fresh();
    for (auto _ : state) {
        state.PauseTiming();
        platform::FlushPrivateProfileCache();
        state.ResumeTiming();
        navcore::LoadChartRegister();
    }
    if (navcore::ChartRegCount() != kCharts) state.SkipWithError("charts missing");
    state.counters["charts"] = navcore::ChartRegCount();
    Files().Remove(navcore::ChartRegFileName);
}
BENCHMARK(BM_LoadChartRegisterCold)->Unit(benchmark::kMillisecond);

// Loaded again with the file's parsed copy kept.
void BM_LoadChartRegisterWarm(benchmark::State& state) {
    navcore::ResetGlobals();
    navcore::ChartRegFileName = Files().Fresh();
    navcore::LoadChartRegister();
    for (auto _ : state)
        navcore::LoadChartRegister();
    state.counters["charts"] = navcore::ChartRegCount();
    Files().Remove(navcore::ChartRegFileName);
}
BENCHMARK(BM_LoadChartRegisterWarm)->Unit(benchmark::kMillisecond);

// The boat runs north-east at 6 knots, one fix a second, over 30 NM and back to the start; each
// call is one redraw's choice. A chosen chart is taken as loaded (Valid 0), as the plotter does.
void BM_FindBestChart(benchmark::State& state) {
    navcore::ResetGlobals();
    navcore::ChartRegFileName = Files().Fresh();
    navcore::LoadChartRegister();
    Files().Remove(navcore::ChartRegFileName);
    navcore::TBoatData boat;
    boat.Speed = 6.0;
    boat.Course = std::numbers::pi_v<long double> / 4;
    const int32_t stepLat = 1;  // 6 kn for 1 s is 1.67 units; north-east: 1.18 of latitude
    const int32_t stepLon = 2;  // and about 1.8 of longitude at 50°N
    int64_t step = 0, changes = 0, containing = 0;
    for (auto _ : state) {
        const int64_t k = step++ % 20000;
        boat.Lat = kStart.Lat + static_cast<int32_t>(k * stepLat);
        boat.Lon = kStart.Lon + static_cast<int32_t>(k * stepLon);
        if (navcore::FindBestChart(boat, navcore::CurrentChart)) {
            ++changes;
            navcore::CurrentChart.Valid = 0;
        }
        benchmark::DoNotOptimize(navcore::CurrentChart.Scale);
    }
    // How many charts hold the boat, on a sample of the track.
    for (int64_t k = 0; k < 20000; k += 500) {
        boat.Lat = kStart.Lat + static_cast<int32_t>(k * stepLat);
        boat.Lon = kStart.Lon + static_cast<int32_t>(k * stepLon);
        for (const auto& c : navcore::ChartRegList)
            containing += navcore::InsideChart(boat, c);
    }
    state.counters["charts"] = navcore::ChartRegCount();
    state.counters["containing_boat_avg"] = static_cast<double>(containing) / 40.0;
    state.counters["chart_changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_FindBestChart)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

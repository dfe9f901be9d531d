// Route register: loading a register of 1,000 routes, as at program start and as the route
// dialog does at each showing; and adding a route to it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "navcore/Globals.h"
#include "navcore/RouteRegister.h"
#include "platform/Profile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRoutes = 1000;

class RegisterDir {
  public:
    RegisterDir()
        : dir_(fs::temp_directory_path() / ("kv-bench-routereg-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_ / "ROUTES");
        // One line a route, as the plotter writes them: "<n>.RTE=<name>".
        text_ = "[Register List]\r\n";
        for (int i = 0; i < kRoutes; ++i)
            text_ += std::to_string(i * 59 + 7) + ".RTE=Passage plan " + std::to_string(i) +
                     " from the Solent westwards\r\n";
    }
    ~RegisterDir() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A new register file of the 1,000 routes.
    std::string Fresh() {
        const fs::path p = dir_ / ("KELROUTE" + std::to_string(serial_++) + ".DIR");
        std::ofstream(p, std::ios::binary) << text_;
        return p.string();
    }
    std::string Routes() const { return (dir_ / "ROUTES").string() + "/"; }

  private:
    fs::path dir_;
    std::string text_;
    int serial_ = 0;
};

RegisterDir& Dir() {
    static RegisterDir dir;
    return dir;
}

// Read from its file each time, as at program start.
void BM_LoadRouteRegisterCold(benchmark::State& state) {
    navcore::ResetGlobals();
    navcore::RouteRegFileName = Dir().Fresh();
    navcore::TRoutes routes;
    for (auto _ : state) {
        state.PauseTiming();
        platform::FlushPrivateProfileCache();
        state.ResumeTiming();
        routes.LoadRegister();
    }
    if (routes.Count() != kRoutes) state.SkipWithError("routes missing");
    state.counters["routes"] = routes.Count();
}
BENCHMARK(BM_LoadRouteRegisterCold)->Unit(benchmark::kMillisecond);

// Loaded again with the file's parsed copy kept, as the route dialog reloads it.
void BM_LoadRouteRegisterWarm(benchmark::State& state) {
    navcore::ResetGlobals();
    navcore::RouteRegFileName = Dir().Fresh();
    navcore::TRoutes routes;
    routes.LoadRegister();
    for (auto _ : state)
        routes.LoadRegister();
    state.counters["routes"] = routes.Count();
}
BENCHMARK(BM_LoadRouteRegisterWarm)->Unit(benchmark::kMillisecond);

// A new route in a register of 1,000: a free name and one atomic rewrite of the register.
void BM_AddRoute(benchmark::State& state) {
    navcore::ResetGlobals();
    navcore::TRoutes routes;
    routes.Dir = Dir().Routes();
    routes.Ext = "RTE";
    for (auto _ : state) {
        state.PauseTiming();
        navcore::RouteRegFileName = Dir().Fresh();
        routes.LoadRegister();
        state.ResumeTiming();
        benchmark::DoNotOptimize(routes.AddRoute("New passage"));
    }
    state.counters["routes"] = routes.Count();
}
BENCHMARK(BM_AddRoute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Route following at a boat update on routes of 50 and 5,000 waypoints (the cost must not grow
// with the route), the acquisition of a long route, the dashboard refresh with nothing changed,
// and building and writing one APB sentence to a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "markers/RouteControl.h"
#include "navcore/Globals.h"
#include "navcore/Nmea.h"
#include "platform/Comm.h"
#include "plotter/Autopilot.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"
#include "plotter/VoskPort.h"
#include "serial/SerialPort.h"
#include "widgets/Forms.h"

namespace fs = std::filesystem;

namespace {

navcore::TWorldConvert EquatorChart() {
    navcore::TWorldConvert wc;
    wc.LatTop = 60000;
    wc.LatSpan = -60000;
    wc.LongSpan = 60000;
    wc.ViewWidth = wc.ViewHeight = wc.NormWidth = wc.NormHeight = 600;
    return wc;
}

// A route of n waypoints eastwards along the equator, one nautical mile apart.
void BuildRoute(markers::TRouteControl& route, int n) {
    for (int i = 0; i < n; ++i) {
        route.AppendWaypoint({0, 0});
        markers::TWaypoint w = route.CurrentMark->Waypoint();
        w.Lat = 0;
        w.Lon = i * 1000;
        route.CurrentMark->SetWaypoint(w);
    }
}

// The boat in the middle of the route, 0.1 NM off the leg, going to and fro by 10 thousandths:
// every update computes the leg and tests the switching, none switches.
void BM_UpdateFollowing(benchmark::State& state) {
    navcore::ResetGlobals();
    navcore::RoutePreload = 20;
    navcore::RouteForce = 500;
    navcore::DefaultSpeed = 6;
    navcore::DefaultXTE = 250;
    navcore::TWorldConvert world = EquatorChart();
    markers::TRouteControl route;
    route.WorldConvert = &world;
    const int n = static_cast<int>(state.range(0));
    BuildRoute(route, n);
    navcore::TBoatData boat;
    boat.Lat = -100;
    boat.Lon = (n / 2) * 1000 + 300;
    boat.Speed = 6;
    markers::TRouteStatus status;
    route.AcquireRoute(&boat, status);
    if (!route.Following) {
        state.SkipWithError("not following");
        return;
    }
    int32_t step = 10;
    for (auto _ : state) {
        boat.Lon += step;
        step = -step;
        route.UpdateFollowing(status);
        benchmark::DoNotOptimize(status);
    }
    if (!route.Following || status.WPID != n / 2 + 1) state.SkipWithError("switched");
}
BENCHMARK(BM_UpdateFollowing)->Arg(50)->Arg(5000);

void BM_AcquireRoute(benchmark::State& state) {
    navcore::ResetGlobals();
    navcore::TWorldConvert world = EquatorChart();
    markers::TRouteControl route;
    route.WorldConvert = &world;
    BuildRoute(route, static_cast<int>(state.range(0)));
    navcore::TBoatData boat;
    boat.Lat = -100;
    boat.Lon = 1234567;
    markers::TRouteStatus status;
    for (auto _ : state) {
        route.AcquireRoute(&boat, status);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_AcquireRoute)->Arg(5000);

// The main window following a route, the dashboard or the info line shown, the autopilot on
// but waiting for its interval: a refresh as a mouse move makes it, with nothing changed.
struct Window {
    std::string dir;
    std::unique_ptr<plotter::TFrm> frm;
    explicit Window(bool dashboard) {
        static int argc = 1;
        static char name[] = "bench_following";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (widgets::Application == nullptr) new widgets::TApplication(argc, argv);
        dir = (fs::temp_directory_path() / ("kv-bench-following-" + std::to_string(getpid())))
                  .string() +
              "/";
        // The default chart and trace directories, so that no box says one is missing.
        fs::create_directories(dir + "CHARTS");
        fs::create_directories(dir + "TRACES");
        std::ofstream(dir + "KELVANE.INI", std::ios::binary)
            << "[Program Setup]\r\nAutoP Upd=20\r\nAutoP Msg=2\r\n[Program State]\r\nDashboard="
            << (dashboard ? 1 : 0) << "\r\nShow Trace=0\r\n";
        setenv("KELVANE_HOME", dir.c_str(), 1);
        navcore::ResetGlobals();
        plotter::ResetPlotState();
        frm = std::make_unique<plotter::TFrm>();
        plotter::Frm = frm.get();
        frm->FormCreate(frm.get());
        frm->ComTimer->SetEnabled(false);
        frm->resize(800, 600);
        frm->show();
        *plotter::WorldConvert = EquatorChart();
        BuildRoute(*frm->RouteControl, 3);
        navcore::BoatData.Lat = -100;
        navcore::BoatData.Lon = 300;
        navcore::BoatData.Speed = 6;
        frm->RteActiveClick(nullptr);
        frm->AutoPilot1Click(nullptr);
        plotter::BoatLatText =
            "00\xB0"
            " 0.100 S";
        plotter::ErrorText = "GPS";
        frm->ShowInfo();
        QCoreApplication::processEvents();
    }
    ~Window() {
        frm.reset();
        plotter::Frm = nullptr;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_ShowInfoUnchanged(benchmark::State& state) {
    Window w(state.range(0) != 0);
    if (!w.frm->RouteControl->Following) {
        state.SkipWithError("not following");
        return;
    }
    for (auto _ : state)
        w.frm->ShowInfo();
}
BENCHMARK(BM_ShowInfoUnchanged)->ArgName("dashboard")->Arg(1)->Arg(0);

// Building one APB sentence with its checksum and line end, and queueing it on the serial
// component's pseudo-terminal (the master side drained as it fills).
void BM_BuildAndWriteApb(benchmark::State& state) {
    navcore::ResetGlobals();
    plotter::ResetPlotState();
    navcore::UnitId = "GP";
    navcore::AutoPXTEAmp = 10;
    navcore::AutoPUpd = 0;
    navcore::AutoPMsg = 2;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
    const std::string slave = ::ptsname(master);
    const int keep = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    platform::SetComDevice(1, slave);
    {
        serial::TVosk vosk;
        vosk.Loaded();
        vosk.SetPort(serial::TPort::Com1);
        plotter::TVoskPilotPort port(vosk);
        markers::TRouteStatus status;
        status.XTE = -1234;
        status.BRG = 0.789L;
        status.CRS = 0.831L;
        char sink[4096];
        int64_t sent = 0;
        for (auto _ : state) {
            plotter::ResetAutopilot();  // the one-a-tick guard: every iteration is a new tick
            if (plotter::AutopilotStep(true, true, status, &port) == plotter::TPilotStep::Sent)
                ++sent;
            while (::read(master, sink, sizeof sink) > 0) {
            }
        }
        if (sent != static_cast<int64_t>(state.iterations())) state.SkipWithError("not all sent");
    }
    ::close(keep);
    ::close(master);
}
BENCHMARK(BM_BuildAndWriteApb);

// Building alone: APB and its checksum.
void BM_BuildApb(benchmark::State& state) {
    navcore::ResetGlobals();
    navcore::UnitId = "GP";
    navcore::AutoPXTEAmp = 10;
    markers::TRouteStatus status;
    status.XTE = -1234;
    status.BRG = 0.789L;
    status.CRS = 0.831L;
    for (auto _ : state) {
        std::string s = navcore::AddChecksum(plotter::BuildAPB(status)) + "\r\n";
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_BuildApb);

}  // namespace

BENCHMARK_MAIN();

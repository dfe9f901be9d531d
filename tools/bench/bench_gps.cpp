// The GPS tick: sentences per second through the line assembly and the RMC parser, and the cost
// of one idle tick (the port has nothing waiting).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "navcore/Globals.h"
#include "platform/Comm.h"
#include "plotter/GpsPoll.h"
#include "plotter/PlotState.h"
#include "plotter/VoskPort.h"
#include "serial/SerialPort.h"

namespace {

const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

class EmptyPort : public plotter::TGpsPort {
  public:
    int16_t ReadBytes(char*, int16_t) override { return 0; }
    uint16_t CommError() override { return 0; }
    void FlushInput() override {}
};

void Setup() {
    navcore::ResetGlobals();
    plotter::ResetPlotState();
    plotter::ComState = 1;
}

// RMC sentences through the assembly (in reads of 255 bytes, as the tick reads) and the parser.
void BM_AssembleAndParseRmc(benchmark::State& state) {
    Setup();
    plotter::TGpsPoll poll;
    std::string stream;
    while (stream.size() < 255 * 40)
        stream += kRmc;
    const int sentences = static_cast<int>(stream.size() / kRmc.size());
    stream.resize(static_cast<std::size_t>(sentences) * kRmc.size());
    for (auto _ : state) {
        for (std::size_t off = 0; off < stream.size(); off += 255) {
            const std::size_t n = std::min<std::size_t>(255, stream.size() - off);
            poll.AssembleBytes(stream.data() + off, static_cast<int>(n));
        }
        benchmark::DoNotOptimize(navcore::BoatData.Lat);
    }
    state.SetItemsProcessed(state.iterations() * sentences);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_AssembleAndParseRmc);

// A receiver's mix: one RMC among GGA lines, which are only signs of life.
void BM_AssembleMixed(benchmark::State& state) {
    Setup();
    plotter::TGpsPoll poll;
    const std::string group = kGga + kGga + kGga + kRmc;
    for (auto _ : state) {
        poll.AssembleBytes(group.data(), static_cast<int>(group.size()));
        benchmark::DoNotOptimize(navcore::BoatData.Lat);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_AssembleMixed);

// ParseGPRMC alone on a sentence whose checksum is cut off.
void BM_ParseGPRMC(benchmark::State& state) {
    Setup();
    const std::string line = kRmc.substr(0, kRmc.find('*'));
    for (auto _ : state) {
        benchmark::DoNotOptimize(plotter::TGpsPoll::ParseGPRMC(line));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseGPRMC);

// One tick with nothing waiting on the port (no fallback step falls due).
void BM_IdleTick(benchmark::State& state) {
    Setup();
    EmptyPort port;
    plotter::TGpsPoll poll;
    poll.SetGpsPort(&port);
    for (auto _ : state) {
        poll.PollGPS();
        navcore::SecTimer.GetTicks(plotter::LastFixTick);  // keep the fallback away
        poll.ChartPollCount = 0;
    }
}
BENCHMARK(BM_IdleTick);

// One idle tick on the real serial component over a pseudo-terminal: the read that finds nothing.
void BM_IdleTickOnPty(benchmark::State& state) {
    Setup();
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    platform::SetComDevice(1, ptsname(master));
    serial::TVosk vosk;
    vosk.SetBaudRate(serial::TBaudRate::br4800);
    vosk.Loaded();
    vosk.SetPort(serial::TPort::Com1);
    if (vosk.TestError()) {
        state.SkipWithError("COM1 did not open");
        close(master);
        return;
    }
    plotter::TVoskPort port(vosk);
    plotter::TGpsPoll poll;
    poll.SetGpsPort(&port);
    for (auto _ : state) {
        poll.PollGPS();
        navcore::SecTimer.GetTicks(plotter::LastFixTick);
        poll.ChartPollCount = 0;
    }
    vosk.SetPort(serial::TPort::NoPort);
    platform::SetComDevice(1, "");
    close(master);
}
BENCHMARK(BM_IdleTickOnPty);

}  // namespace

BENCHMARK_MAIN();

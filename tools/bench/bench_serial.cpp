// Bytes per second from a pseudo-terminal's master through TVosk::ReadBytes in reads of 255
// bytes (as the GPS tick reads), against a plain read() loop on the same kind of terminal.
// Each iteration writes one block to the master and reads it all back on the slave side.
#include <benchmark/benchmark.h>

#include "platform/Comm.h"
#include "serial/SerialPort.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 2048;

// A master side; the slave is opened by the code under test.
struct Master {
    Master() {
        fd = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) std::abort();
        slave = ::ptsname(fd);
        // Keep the slave side open for the whole run, so the master never sees a hang-up.
        keep = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        block.resize(kBlock);
        for (size_t i = 0; i < kBlock; ++i)
            block[i] = static_cast<char>(i * 31);
    }
    ~Master() {
        ::close(keep);
        ::close(fd);
    }
    void Send() const {
        size_t done = 0;
        while (done < block.size()) {
            const ssize_t r = ::write(fd, block.data() + done, block.size() - done);
            if (r > 0) done += static_cast<size_t>(r);
        }
    }
    int fd = -1;
    int keep = -1;
    std::string slave;
    std::vector<char> block;
};

void BM_ReadBytes(benchmark::State& state) {
    Master m;
    platform::SetComDevice(1, m.slave);
    serial::TVosk vosk;
    vosk.Loaded();
    vosk.SetPort(serial::TPort::Com1);
    if (vosk.CommId() < 0) {
        state.SkipWithError("the pseudo-terminal did not open");
        return;
    }
    char buf[255];
    for (auto _ : state) {
        m.Send();
        size_t got = 0;
        while (got < kBlock) {
            const int16_t r = vosk.ReadBytes(buf, 255);
            if (r < 0) {
                state.SkipWithError("read failed");
                return;
            }
            got += static_cast<size_t>(r);
        }
        benchmark::DoNotOptimize(buf);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_ReadBytes);

void BM_PlainRead(benchmark::State& state) {
    Master m;
    const int fd = ::open(m.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
    char buf[255];
    for (auto _ : state) {
        m.Send();
        size_t got = 0;
        while (got < kBlock) {
            const ssize_t r = ::read(fd, buf, 255);
            if (r > 0) got += static_cast<size_t>(r);
        }
        benchmark::DoNotOptimize(buf);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    ::close(fd);
}
BENCHMARK(BM_PlainRead);

}  // namespace

BENCHMARK_MAIN();

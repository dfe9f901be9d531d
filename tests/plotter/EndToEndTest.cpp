// The real kelvane program on a temporary data directory: nmea-replay plays a log into a
// pseudo-terminal that the settings file maps to COM1, the program runs a few seconds, is ended by
// a termination signal, and its settings file must hold the position that was sent. On the sample
// charts of mkcharts, a track with two turns must leave a trace file of its turning points and
// bring up the next chart when the boat crosses into it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DesktopTestKit.h"
#include "navcore/IniFile.h"
#include "navcore/Nmea.h"
#include "navcore/Trace.h"

namespace {

const std::string kBin = std::string(KV_BINARY_DIR) + "/bin/";

using Child = kvtest::Proc;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = std::string(tmpl) + "/";
        ASSERT_TRUE(std::filesystem::exists(kBin + "kelvane")) << kBin;
        ASSERT_TRUE(std::filesystem::exists(kBin + "nmea-replay"));
        // A receiver at anchor at 50 deg 30' N, 4 deg 10.5' W, with other sentences and noise
        // between its fixes; the log ends its lines with a line feed alone, as recorded logs
        // often do (the replay sends them as CR LF).
        std::ofstream log(dir + "anchor.nmea", std::ios::binary);
        log << "# a recorded log\n";
        for (int s = 0; s < 5; ++s) {
            const std::string t = "1200" + std::to_string(10 + s);
            log << navcore::AddChecksum("$GPGGA," + t + ",5030.000,N,00410.500,W,1,08,0.9,5,M,,,,")
                << "\n";
            log << navcore::AddChecksum("$GPRMC," + t +
                                        ",A,5030.000,N,00410.500,W,0.0,0.0,010524,1.0,W")
                << "\n";
            log << "noise \x01\x7f, no sentence\n";
        }
        log.close();
        replay =
            std::make_unique<Child>(std::vector<std::string>{kBin + "nmea-replay", "--rate", "10",
                                                             "--loop", dir + "anchor.nmea"},
                                    std::vector<std::string>{}, dir + "replay.err");
        slave = replay->ReadLine(5000);
        ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave;
        std::ofstream ini(dir + "KELVANE.INI", std::ios::binary);
        ini << "[Program Setup]\r\nCom Port=1\r\nWarning Sound=0\r\n"
            << "[Program State]\r\nAuto Scroll=0\r\nShow Trace=0\r\nLast Position=1;2\r\n"
            << "[Ports]\r\nCOM1=" << slave << "\r\n";
    }
    void TearDown() override {
        if (replay) kill(replay->Pid(), SIGTERM);
        int status = 0;
        if (replay) replay->Wait(3000, status);
        replay.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::unique_ptr<Child> StartPlotter(const std::string& answer) {
        return std::make_unique<Child>(
            std::vector<std::string>{kBin + "kelvane"},
            std::vector<std::string>{"KELVANE_HOME=" + dir, "QT_QPA_PLATFORM=offscreen",
                                     "KELVANE_TEST_ANSWER=" + answer},
            dir + "kelvane.err");
    }
    std::string LastPosition() {
        return navcore::IniReadString("Program State", "Last Position", "<missing>",
                                      dir + "KELVANE.INI");
    }

    std::string dir;
    std::string slave;
    std::unique_ptr<Child> replay;
};

// A termination signal ends the program at once without asking (nobody answers when the system
// shuts down): the position sent and the settings are written, the trace is stopped.
TEST_F(EndToEnd, ASignalEndsAtOnceAndWritesThePositionSent) {
    for (const char* answer : {"yes", "no"}) {
        SCOPED_TRACE(answer);
        std::ofstream(dir + "KELVANE.INI", std::ios::binary)
            << "[Program Setup]\r\nCom Port=1\r\nWarning Sound=0\r\n"
            << "[Program State]\r\nAuto Scroll=0\r\nShow Trace=1\r\nLast Position=1;2\r\n"
            << "[Ports]\r\nCOM1=" << slave << "\r\n";
        std::filesystem::remove_all(dir + "TRACES");
        std::filesystem::create_directories(dir + "TRACES");
        auto plotter = StartPlotter(answer);
        std::this_thread::sleep_for(std::chrono::seconds(4));
        ASSERT_TRUE(plotter->Running()) << ReadText(dir + "kelvane.err");
        ASSERT_FALSE(std::filesystem::is_empty(dir + "TRACES")) << "recording";
        kill(plotter->Pid(), SIGTERM);
        int status = 0;
        ASSERT_TRUE(plotter->Wait(2000, status))
            << "ends promptly: " << ReadText(dir + "kelvane.err");
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string err = ReadText(dir + "kelvane.err");
        EXPECT_EQ(err.find("\"Do you want to quit\""), std::string::npos) << "not asked: " << err;
        // Longitude first: 4 deg 10.5' W, 50 deg 30' N.
        EXPECT_EQ(LastPosition(), "-250500;3030000") << err;
        EXPECT_EQ(navcore::IniReadString("Program State", "Show Trace", "?", dir + "KELVANE.INI"),
                  "1");
        // The trace was stopped: a file that stayed empty (the boat at anchor) is erased.
        EXPECT_TRUE(std::filesystem::is_empty(dir + "TRACES"));
    }
}

// A receiver's cold boot: void fixes, a sentence cut short by NUL bytes and blanks (status "A",
// half a latitude), one with a bad checksum, then good fixes; then it loses the fix again the same
// way. "Last Position" is the last good fix.
TEST_F(EndToEnd, ColdBootKeepsTheLastGoodFix) {
    std::ofstream log(dir + "coldboot.nmea", std::ios::binary);
    auto damaged = [&log] {
        log << "$GPRMC,000346.03,A,4808" << std::string(8, '\0') << "      \r\n";
        log << "$GPRMC,000347.03,A,1000.000,S,02000.000,E,0.0,0.0,010524,,*00\r\n";
    };
    // The first seconds may go before the plotter has opened (and flushed) the port.
    for (int s = 0; s < 4; ++s)
        log << navcore::AddChecksum("$GPRMC,00034" + std::to_string(s) + ".03,V,,,,,,,010524,,")
            << "\r\n";
    damaged();
    for (int s = 0; s < 4; ++s)
        log << navcore::AddChecksum("$GPRMC,00035" + std::to_string(s) +
                                    ".00,A,5012.500,N,00130.250,W,0.0,0.0,010524,1.0,W")
            << "\r\n";
    damaged();
    log.close();
    Child replay({kBin + "nmea-replay", "--raw", "--rate", "2", "--hold", dir + "coldboot.nmea"},
                 {}, dir + "coldboot.err");
    const std::string coldSlave = replay.ReadLine(5000);
    ASSERT_EQ(coldSlave.rfind("/dev/pts/", 0), 0u) << coldSlave;
    std::ofstream(dir + "KELVANE.INI", std::ios::binary)
        << "[Program Setup]\r\nCom Port=1\r\nWarning Sound=0\r\n"
        << "[Program State]\r\nAuto Scroll=0\r\nShow Trace=0\r\nLast Position=1;2\r\n"
        << "[Ports]\r\nCOM1=" << coldSlave << "\r\n";
    auto plotter = StartPlotter("yes");
    std::this_thread::sleep_for(std::chrono::seconds(8));
    ASSERT_TRUE(plotter->Running()) << ReadText(dir + "kelvane.err");
    kill(plotter->Pid(), SIGTERM);
    int status = 0;
    ASSERT_TRUE(plotter->Wait(2000, status)) << ReadText(dir + "kelvane.err");
    kill(replay.Pid(), SIGTERM);
    replay.Wait(3000, status);
    // 50 deg 12.5' N, 1 deg 30.25' W.
    EXPECT_EQ(LastPosition(), "-90250;3012500") << ReadText(dir + "kelvane.err");
}

// The replay tool stops at once on SIGTERM also while its writes wait for a reader that never
// comes (the terminal's buffer full).
TEST_F(EndToEnd, ReplayStopsAtOnceWhileNobodyReads) {
    std::ofstream log(dir + "flood.nmea", std::ios::binary);
    for (int s = 0; s < 4000; ++s)
        log << navcore::AddChecksum("$GPRMC,120000,A,5030.000,N,00410.500,W,0.0,0.0,010524,,")
            << "\n";
    log.close();
    Child flood({kBin + "nmea-replay", "--rate", "100000", dir + "flood.nmea"}, {},
                dir + "flood.err");
    ASSERT_EQ(flood.ReadLine(5000).rfind("/dev/pts/", 0), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // long enough to fill it
    ASSERT_TRUE(flood.Running()) << "still writing: the terminal's buffer is full";
    kill(flood.Pid(), SIGTERM);
    int status = 0;
    EXPECT_TRUE(flood.Wait(500, status)) << ReadText(dir + "flood.err");
}

// --- The sample charts: the trace of a track and the chart change ------------------------------

// A position value from degrees and minutes.
int32_t Pos(int deg, double minutes) {
    return static_cast<int32_t>(std::lround((deg * 60 + minutes) * 1000));
}

// "DDMM.MMM" or "DDDMM.MMM" of a position value.
std::string NmeaCoord(int32_t v, int degDigits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%06.3f", degDigits, v / 60000, (v % 60000) / 1000.0);
    return text;
}

struct Fix {
    int32_t lat, lon;
    int courseDeg;
};

class SampleChartsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-e2e-charts-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = std::string(tmpl) + "/";
        ASSERT_TRUE(std::filesystem::exists(kBin + "mkcharts")) << kBin;
        Child gen({kBin + "mkcharts", dir}, {"QT_QPA_PLATFORM=offscreen"}, dir + "mkcharts.err");
        int status = 0;
        ASSERT_TRUE(gen.Wait(60000, status));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << ReadText(dir + "mkcharts.err");
        ASSERT_NE(ReadText(dir + "KELCHART.DIR").find("Skarn Harbour=HARBOUR.BMP"),
                  std::string::npos);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

// A FIFO where the harbour chart's bitmap should be: the start-up does not block on it (it would
// hang in "Loading Chart" for good, deaf to SIGTERM). It is said as a missing bitmap is, and a
// termination signal still ends the program and writes "Last Position".
TEST_F(SampleChartsEndToEnd, AFifoChartDoesNotHangTheStart) {
    std::filesystem::remove(dir + "CHARTS/HARBOUR.BMP");
    ASSERT_EQ(::mkfifo((dir + "CHARTS/HARBOUR.BMP").c_str(), 0600), 0);
    const std::string pos = std::to_string(Pos(2, 51.0)) + ";" + std::to_string(Pos(56, 1.0));
    std::ofstream(dir + "KELVANE.INI", std::ios::binary)
        << "[Program Setup]\r\nCom Port=10\r\nWarning Sound=0\r\n"
        << "[Program State]\r\nAuto Scroll=1\r\nShow Trace=0\r\nLast Position=" << pos << "\r\n";
    Child plotter({kBin + "kelvane"},
                  {"KELVANE_HOME=" + dir, "QT_QPA_PLATFORM=offscreen", "KELVANE_TEST_ANSWER=yes",
                   "KELVANE_TEST_CAPTIONS=1"},
                  dir + "kelvane.err");
    const std::string said = "the file does not exist.";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string err;
    while (std::chrono::steady_clock::now() < until && plotter.Running()) {
        err = ReadText(dir + "kelvane.err");
        if (err.find(said) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::size_t box = err.find("Cannot open the chart Skarn Harbour (" +
                                     std::filesystem::path(dir).lexically_normal().string() +
                                     "CHARTS/HARBOUR.BMP): " + said);
    EXPECT_NE(box, std::string::npos) << err;
    ASSERT_TRUE(plotter.Running()) << err;
    kill(plotter.Pid(), SIGTERM);
    int status = 0;
    ASSERT_TRUE(plotter.Wait(5000, status)) << "SIGTERM ends it: " << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(dir + "kelvane.err");
    EXPECT_EQ(navcore::IniReadString("Program State", "Last Position", "?", dir + "KELVANE.INI"),
              pos);
}

// The boat starts in Skarn Harbour (1:25000) west of Osker Passage (1:50000), runs east, turns
// north-east, turns east again and crosses the harbour chart's east edge into Osker Passage.
// At each turn it holds a second on the new course, so that a redraw falls on the turning point.
TEST_F(SampleChartsEndToEnd, TraceHoldsTheTurningPointsAndTheNextChartComesUp) {
    const Fix s0{Pos(56, 1.0), Pos(2, 51.0), 90};
    const Fix t1{Pos(56, 1.0), Pos(2, 53.0), 45};
    const Fix t2{Pos(56, 2.0), Pos(2, 54.5), 90};
    std::vector<Fix> track;
    auto hold = [&](const Fix& f, int n) { track.insert(track.end(), n, f); };
    auto leg = [&](const Fix& from, const Fix& to, int n, int course) {
        for (int i = 1; i <= n; ++i)
            track.push_back({from.lat + (to.lat - from.lat) * i / n,
                             from.lon + (to.lon - from.lon) * i / n, course});
    };
    hold(s0, 16);  // the first seconds may go before the plotter has opened the port
    leg(s0, {t1.lat, t1.lon, 90}, 6, 90);
    hold(t1, 6);
    leg(t1, {t2.lat, t2.lon, 45}, 6, 45);
    hold(t2, 6);
    leg(t2, {Pos(56, 2.0), Pos(3, 0.0), 90}, 12, 90);
    std::ofstream log(dir + "track.nmea", std::ios::binary);
    int second = 0;
    for (const Fix& f : track) {
        char t[16];
        std::snprintf(t, sizeof t, "10%02d%02d", second / 60, second % 60);
        ++second;
        log << navcore::AddChecksum("$GPRMC," + std::string(t) + ",A," + NmeaCoord(f.lat, 2) +
                                    ",N," + NmeaCoord(f.lon, 3) + ",E,6.0," +
                                    std::to_string(f.courseDeg) + ".0,150624,1.0,W")
            << "\n";
    }
    log.close();

    Child replay({kBin + "nmea-replay", "--rate", "4", "--hold", dir + "track.nmea"}, {},
                 dir + "replay.err");
    const std::string slave = replay.ReadLine(5000);
    ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave;
    // Every redraw and fix reach the trace; automatic chart choice on.
    std::ofstream(dir + "KELVANE.INI", std::ios::binary)
        << "[Program Setup]\r\nCom Port=1\r\nShow Time=1\r\nTrace Time=1\r\n"
        << "Trace Distance=0\r\nTrace CompDev=10\r\n"
        << "[Program State]\r\nAuto Scroll=1\r\nShow Trace=1\r\nWarning Sound=0\r\n"
        << "[Ports]\r\nCOM1=" << slave << "\r\n";
    Child plotter({kBin + "kelvane"},
                  {"KELVANE_HOME=" + dir, "QT_QPA_PLATFORM=offscreen", "KELVANE_TEST_ANSWER=yes",
                   "KELVANE_TEST_CAPTIONS=1"},
                  dir + "kelvane.err");
    // The track lasts 13 seconds at four fixes a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(track.size() * 250 + 2500));
    ASSERT_TRUE(plotter.Running()) << ReadText(dir + "kelvane.err");
    kill(plotter.Pid(), SIGTERM);
    int status = 0;
    ASSERT_TRUE(plotter.Wait(15000, status)) << ReadText(dir + "kelvane.err");
    kill(replay.Pid(), SIGTERM);
    replay.Wait(3000, status);

    const std::string err = ReadText(dir + "kelvane.err");
    const std::size_t harbour = err.find("caption \"Kelvane - [Skarn Harbour. 1:25000]\"");
    const std::size_t osker = err.find("caption \"Kelvane - [Osker Passage. 1:50000]\"");
    ASSERT_NE(harbour, std::string::npos) << err;
    ASSERT_NE(osker, std::string::npos) << err;
    EXPECT_LT(harbour, osker) << "the harbour chart first, then the next one";

    std::vector<std::filesystem::path> traces;
    for (const auto& e : std::filesystem::directory_iterator(dir + "TRACES"))
        if (e.path().extension() == ".TRC") traces.push_back(e.path());
    ASSERT_EQ(traces.size(), 1u) << err;
    const std::string bytes = ReadText(traces[0].string());
    ASSERT_EQ(bytes.size() % navcore::kTraceRecordSize, 0u);
    std::vector<navcore::TTracePoint> points;
    for (std::size_t at = 0; at < bytes.size(); at += navcore::kTraceRecordSize)
        points.push_back(
            navcore::DecodeTracePoint(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    ASSERT_EQ(points.size(), 3u) << err;
    const Fix turns[] = {s0, t1, t2};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i].Lat, turns[i].lat) << i;
        EXPECT_EQ(points[i].Lon, turns[i].lon) << i;
        EXPECT_NEAR(static_cast<double>(points[i].Course.Value()) * 180 / M_PI, turns[i].courseDeg,
                    1e-6)
            << i;
    }
}

}  // namespace

// A followed route end to end in the process: the boat's fixes come through the GPS path on a
// pseudo-terminal, route following switches the waypoints as the boat sails the route, and the
// autopilot's end of the terminal receives whole APB sentences at the interval, read back with
// the system's own field reader and checksum.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PlotterTestKit.h"
#include "navcore/Globals.h"
#include "navcore/Nmea.h"
#include "platform/Files.h"
#include "plotter/GpsPoll.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"
#include "plotter/VoskPort.h"
#include "serial/Pty.h"

namespace {

// "$GPRMC" of a fix near 0 N 0 E: lat and lon in thousandths of a minute (below one degree).
std::string Rmc(int32_t lat, int32_t lon, int courseDeg) {
    char body[128];
    std::snprintf(body, sizeof body, "$GPRMC,120000,A,00%06.3f,N,000%06.3f,E,12.0,%03d.0,010626,,",
                  lat / 1000.0, lon / 1000.0, courseDeg);
    return navcore::AddChecksum(body) + "\r\n";
}

// The fields of a sentence whose checksum matches, read as the GPS parser reads them.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> f;
    if (!plotter::TGpsPoll::ChecksumMatches(line)) return f;
    if (!plotter::TGpsPoll::CutChecksum(line)) return f;  // needs its carriage return
    int16_t pos = 1;
    while (pos <= static_cast<int16_t>(line.size()))
        f.push_back(navcore::NextField(line, pos));
    return f;
}

class RouteEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        kvtest::App();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
        home = std::make_unique<kvtest::TempHome>();
    }
    void TearDown() override {
        frm.reset();
        plotter::Frm = nullptr;
        home.reset();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
    }
    void Start(const std::string& setup, const std::string& state = "") {
        std::filesystem::create_directories(home->Path("TRACES"));
        home->Write("KELVANE.INI", "[Program Setup]\r\nCom Port=1\r\n" + setup +
                                       "[Program State]\r\nDashboard=1\r\n" + state +
                                       "[Ports]\r\nCOM1=" + pty.SlavePath() + "\r\n");
        frm = std::make_unique<plotter::TFrm>();
        plotter::Frm = frm.get();
        frm->FormCreate(frm.get());
        frm->ComTimer->SetEnabled(false);
        ASSERT_EQ(plotter::ComState, 1);
        plotter::WorldConvert->LatTop = 60000;
        plotter::WorldConvert->LatSpan = -60000;
        plotter::WorldConvert->LongSpan = 60000;
        plotter::WorldConvert->ViewWidth = plotter::WorldConvert->ViewHeight = 600;
        plotter::WorldConvert->NormWidth = plotter::WorldConvert->NormHeight = 600;
    }
    void AddAt(int32_t lat, int32_t lon) {
        frm->RouteControl->AppendWaypoint({0, 0});
        markers::TWaypoint w = frm->RouteControl->CurrentMark->Waypoint();
        w.Lat = lat;
        w.Lon = lon;
        frm->RouteControl->CurrentMark->SetWaypoint(w);
    }
    // One tick with one fix; what the autopilot's end received in it.
    std::string Tick(int32_t lat, int32_t lon, int course) {
        pty.Send(Rmc(lat, lon, course));
        kvtest::Settle(15);
        frm->PollGPS();
        kvtest::Settle(15);
        return Drain();
    }
    // What the autopilot's end has received.
    std::string Drain() {
        std::string got;
        char buf[512];
        for (ssize_t n; (n = ::read(pty.Master(), buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
        return got;
    }

    testing_serial::Pty pty;
    std::unique_ptr<kvtest::TempHome> home;
    std::unique_ptr<plotter::TFrm> frm;
};

TEST_F(RouteEndToEnd, TheBoatSailsTheRouteAndTheAutopilotHearsEachLeg) {
    Start(
        "AutoP Upd=2\r\nAutoP Msg=2\r\nAutoP XTEAmp=100\r\nUnit Id=GP\r\n"
        "Route Preload=20\r\nRoute Force=500\r\nTrace Time=0\r\nTrace Distance=0\r\n"
        "Trace CompDev=0\r\n",
        "Show Trace=1\r\n");
    ASSERT_TRUE(frm->Trace->Active);
    // One nautical mile north, then one east.
    AddAt(0, 0);
    AddAt(1000, 0);
    AddAt(1000, 1000);
    EXPECT_EQ(Tick(100, 0, 0), "");
    frm->RteActiveClick(nullptr);
    ASSERT_TRUE(frm->RouteControl->Following);
    frm->AutoPilot1Click(nullptr);
    const uint16_t start = navcore::SecTimer.Count();

    struct Heard {
        uint16_t tick;
        std::string line;
    };
    std::vector<Heard> heard;
    std::vector<int16_t> targets;
    auto sail = [&](int32_t lat, int32_t lon, int course) {
        const std::string got = Tick(lat, lon, course);
        if (!got.empty()) heard.push_back({navcore::SecTimer.Count(), got});
        targets.push_back(frm->RouteControl->Following ? frm->RouteStatus.WPID : -1);
    };
    for (int32_t lat = 200; lat <= 1000; lat += 100)
        sail(lat, 0, 0);
    for (int32_t lon = 100; lon <= 1000; lon += 100)
        sail(1000, lon, 90);
    sail(1000, 1000, 90);

    // WP1 until the boat reaches it (no time to go), WP2 until the end, then no target.
    EXPECT_EQ(targets,
              (std::vector<int16_t>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, -1, -1}));
    EXPECT_FALSE(frm->ActivateRoute1->Checked()) << "the dashboard saw the end";

    // One whole sentence every third tick from the switch-on, none after the end.
    ASSERT_EQ(heard.size(), 6u);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].tick, static_cast<uint16_t>(start + 3 * (i + 1)));
        const std::vector<std::string> f = Fields(heard[i].line);
        ASSERT_EQ(f.size(), 15u) << heard[i].line;
        EXPECT_EQ(heard[i].line.substr(heard[i].line.size() - 2), "\r\n");
        const std::string b = heard[i].tick - start <= 8 ? "000" : "090";
        EXPECT_EQ(f, (std::vector<std::string>{"$GPAPB", "A", "A", "0.00", "L", "N", "V", "V", b,
                                               "M", "0001", b, "M", b, "M"}));
    }
    EXPECT_EQ(heard[0].line, "$GPAPB,A,A,0.00,L,N,V,V,000,M,0001,000,M,000,M*24\r\n");

    // No chart was ever loaded, so the boat was never drawn: the trace has every fix all the
    // same (the first and the twenty after it, each 30 bytes).
    EXPECT_FALSE(frm->BoatC->Visible());
    const std::string trace =
        platform::ResolvePath(navcore::TraceDir + frm->Trace->Stem.str() + ".TRC");
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(trace, ec), 21u * 30u) << trace;
}

TEST_F(RouteEndToEnd, SentencesOffTheLegCarryTheSideAndTheScaledError) {
    Start("AutoP Upd=0\r\nAutoP Msg=1\r\nAutoP XTEAmp=10\r\nUnit Id=\r\n");
    AddAt(0, 0);
    AddAt(10000, 0);
    AddAt(10000, 10000);
    Tick(4000, 1000, 0);
    frm->RteActiveClick(nullptr);
    frm->AutoPilot1Click(nullptr);
    // With the interval 0 the switch-on sends at once: 1 NM right of the leg, 6 NM short of WP1,
    // XTE = sin(atan(1/6)) x 6083 = 1000; a tenth of it sent, to port; the empty talker
    // replaced by "GP".
    kvtest::Settle(15);
    EXPECT_EQ(Drain(), "$GPAPA,A,A,0.10,L,N,V,V,000,M,0001\r\n");
    EXPECT_EQ(frm->RouteStatus.XTE, 1000);
    frm->ShowInfo();  // a mouse move in the same tick
    kvtest::Settle(15);
    EXPECT_EQ(Drain(), "") << "one sentence a tick";
    // On the leg.
    EXPECT_EQ(Tick(4000, 0, 0), "$GPAPA,A,A,0.00,L,N,V,V,000,M,0001\r\n");
    // The mark set: a second refresh a fix, still one sentence a tick.
    frm->DestMarker->SetVisible(true);
    EXPECT_EQ(Tick(5000, 500, 0), "$GPAPA,A,A,0.05,L,N,V,V,000,M,0001\r\n");
}

TEST_F(RouteEndToEnd, ThePilotPortIsTheComponentsTransmitQueue) {
    platform::SetComDevice(1, pty.SlavePath());
    serial::TVosk vosk;
    vosk.Loaded();
    plotter::TVoskPilotPort port(vosk);
    EXPECT_EQ(port.TransmitRoom(), -1) << "no port open";
    navcore::AutoPMsg = 2;
    const markers::TRouteStatus status;
    EXPECT_EQ(plotter::AutopilotStep(true, true, status, &port), plotter::TPilotStep::Lost);
    vosk.SetPort(serial::TPort::Com1);
    ASSERT_GE(vosk.CommId(), 0);
    EXPECT_EQ(port.TransmitRoom(), vosk.WriteBufferSize()) << "nothing queued yet";
    navcore::SecTimer.Tick();
    EXPECT_EQ(plotter::AutopilotStep(true, true, status, &port), plotter::TPilotStep::Sent);
    kvtest::Settle(15);
    EXPECT_EQ(Drain(), "$GPAPB,A,A,0.00,L,N,V,V,000,M,0001,000,M,000,M*24\r\n");
}

}  // namespace

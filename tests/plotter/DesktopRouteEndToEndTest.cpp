// A route planned, saved and followed with the real kelvane on a virtual X display, driven as a
// user drives it with xdotool: on the sample charts the route editor is entered from the chart's
// menu, four waypoints are put down with double clicks and the route is saved under a name; the
// program is quit and started again, the route is opened from the register, activated and the
// autopilot switched on; then the boat sails the route, its fixes fed through a pseudo-terminal,
// and the autopilot's sentences read back from it must steer to each leg in turn. Skipped only
// when Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DesktopTestKit.h"
#include "PlotterTestKit.h"
#include "markers/RouteFile.h"
#include "navcore/IniFile.h"
#include "navcore/Nmea.h"
#include "platform/Profile.h"

namespace {

using kvtest::kBin;

// "DDMM.MMM" or "DDDMM.MMM" of a position value (thousandths of a minute).
std::string NmeaCoord(int32_t v, int degDigits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%06.3f", degDigits, v / 60000, (v % 60000) / 1000.0);
    return text;
}

struct Fix {
    navcore::TLatLon pos;
    int courseDeg = 0;
};

// "$GPRMC" of a fix at 6 knots, no magnetic variation.
std::string Rmc(const Fix& f, int second) {
    char t[16];
    std::snprintf(t, sizeof t, "12%02d%02d", (second / 60) % 60, second % 60);
    return navcore::AddChecksum("$GPRMC," + std::string(t) + ",A," + NmeaCoord(f.pos.Lat, 2) +
                                ",N," + NmeaCoord(f.pos.Lon, 3) + ",E,6.0," +
                                std::to_string(f.courseDeg) + ".0,150624,0.0,E") +
           "\r\n";
}

// Sends a fix every half second through the pseudo-terminal: the queued ones in turn, then the
// last again; collects what the program writes back.
class Receiver {
  public:
    explicit Receiver(kvtest::Pty& pty) : pty_(pty) {
        thread_ = std::thread([this] {
            int second = 0;
            while (!stop_) {
                {
                    std::lock_guard<std::mutex> lock(m_);
                    if (!queue_.empty()) {
                        hold_ = queue_.front();
                        queue_.erase(queue_.begin());
                    }
                    if (holding_) pty_.Write(Rmc(hold_, second++));
                    heard_ += pty_.Read();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
    }
    ~Receiver() {
        stop_ = true;
        thread_.join();
    }
    void Hold(const Fix& f) {
        std::lock_guard<std::mutex> lock(m_);
        queue_.clear();
        hold_ = f;
        holding_ = true;
    }
    void Sail(const std::vector<Fix>& track) {
        std::lock_guard<std::mutex> lock(m_);
        queue_ = track;
    }
    bool Sailing() {
        std::lock_guard<std::mutex> lock(m_);
        return !queue_.empty();
    }
    std::string Heard() {
        std::lock_guard<std::mutex> lock(m_);
        return heard_;
    }

  private:
    kvtest::Pty& pty_;
    std::mutex m_;
    std::vector<Fix> queue_;
    Fix hold_;
    bool holding_ = false;
    std::string heard_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The leg bearing field of every "APB" sentence, in the order sent.
std::vector<int> LegBearings(const std::string& heard) {
    std::vector<int> out;
    for (std::size_t at = heard.find("APB,"); at != std::string::npos;
         at = heard.find("APB,", at + 4)) {
        const std::size_t end = heard.find('\n', at);
        if (end == std::string::npos) break;
        std::vector<std::string> f;
        std::size_t from = at;
        for (std::size_t comma; (comma = heard.find_first_of(",*", from)) < end; from = comma + 1)
            f.push_back(heard.substr(from, comma - from));
        // APB,A,A,<xte>,<L|R>,N,V,V,<bearing to target>,M,0001,<leg bearing>,M,...
        if (f.size() >= 12 && f[10] == "0001") out.push_back(std::stoi(f[11]));
    }
    return out;
}

class DesktopRoute : public kvtest::DesktopFixture {
  protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(pty.Ok());
        kvtest::Proc gen({kBin + "mkcharts", dir}, {"QT_QPA_PLATFORM=offscreen"},
                         dir + "mkcharts.err");
        int status = 0;
        ASSERT_TRUE(gen.Wait(60000, status));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Manual chart mode (the editor is in the chart's menu), the info line, every second a
        // redraw and an "APB" sentence, waypoints switched 10 seconds before they are reached.
        std::ofstream(dir + "KELVANE.INI", std::ios::binary)
            << "[Program Setup]\r\nChart Dir=.\\CHARTS\\\r\nRoute Dir=.\\ROUTES\\\r\n"
            << "Trace Dir=.\\TRACES\\\r\nCom Port=1\r\nShow Time=1\r\nUnit Id=GP\r\n"
            << "AutoP Msg=2\r\nAutoP Upd=0\r\nAutoP XTEAmp=100\r\nRoute Preload=10\r\n"
            << "Route Force=50\r\nRoute Infobox=0\r\n"
            << "[Program State]\r\nAuto Scroll=0\r\nShow Trace=0\r\nDashboard=0\r\n"
            << "Warning Sound=0\r\nShow Rings=0\r\nDouble Click=0\r\n"
            << "[Ports]\r\nCOM1=" << pty.Slave() << "\r\n";
    }
    // Starts the program with the boat held at `at` until the harbour chart is shown (env and
    // workDir as StartKelvane takes them).
    void StartAt(Receiver& gps, navcore::TLatLon at, const std::vector<std::string>& env = {},
                 const std::string& workDir = "") {
        gps.Hold({at, 0});
        StartKelvane(env, workDir);
        if (HasFatalFailure()) return;
        // No window manager maximises it: the window is given the screen.
        Xdo("windowmove " + mainWindow + " 0 0");
        Xdo("windowsize " + mainWindow + " 1024 768");
        // The chart comes with the first fixes, after the program has opened the port.
        std::string chart;
        for (int i = 0; i < 3 && chart.empty(); ++i)
            chart = Xdo("search --sync --onlyvisible --name 'Skarn Harbour'");
        ASSERT_FALSE(chart.empty()) << "the harbour chart did not come up\n"
                                    << ReadFile(dir + "kelvane.err");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // The waypoints of the register entry named `name` (the first), read from its route file;
    // file := that file's name. Empty when there is no such entry.
    std::vector<markers::TWaypoint> SavedRoute(const std::string& name, std::string& file) {
        const std::string reg = Register();
        const std::size_t eq = reg.find("=" + name + "\r\n");
        if (eq == std::string::npos) return {};
        const std::size_t key = reg.rfind('\n', eq) + 1;
        file = reg.substr(key, eq - key);
        const std::string bytes = ReadFile(dir + "ROUTES/" + file);
        return markers::DecodeRouteFile(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size());
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string Register() const { return ReadFile(dir + "KELROUTE.DIR"); }

    kvtest::Pty pty;
};

// Places in the main window: the waypoints (east, then south, then west: legs of 090, 180 and
// 270 degrees) and a point of the chart for its menu.
constexpr int kMenuX = 400, kMenuY = 330;
const int kWaypoints[4][2] = {{250, 200}, {550, 200}, {550, 450}, {250, 450}};
// In the name dialog the name field; in the register dialog the first row and the buttons.
constexpr int kNameX = 68, kNameY = 36;
constexpr int kRowX = 40, kRowY = 16;
constexpr int kReplaceX = 253, kReplaceY = 52;
constexpr int kCloseX = 253, kCloseY = 84;

TEST_F(DesktopRoute, ARoutePlannedWithTheMouseIsSavedOpenedTomorrowAndSteeredLegByLeg) {
    Receiver gps(pty);
    const navcore::TLatLon harbour{56 * 60000 + 2200, 2 * 60000 + 53500};
    StartAt(gps, harbour);

    // The editor from the chart's menu ("&Routes", "Route &Editor"), "E&xtend", four double
    // clicks, then "&File", "&Save" and the name.
    Menu(kMenuX, kMenuY, {"r", "e"});
    Menu(kMenuX, kMenuY, {"x"});
    for (const auto& w : kWaypoints) {
        Xdo("mousemove --window " + mainWindow + " " + std::to_string(w[0]) + " " +
            std::to_string(w[1]) + " click --repeat 2 --delay 80 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    Shot("editor");
    Menu(kMenuX, kMenuY, {"f", "s"});
    const std::string nameDialog = Xdo("search --sync --onlyvisible --name '^Save Route$'");
    ASSERT_FALSE(nameDialog.empty()) << "the name dialog did not come up";
    ClickIn(nameDialog, kNameX, kNameY);
    Xdo("type 'Skarn Loop'");
    Xdo("key Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::string file;
    const std::vector<markers::TWaypoint> wp = SavedRoute("Skarn Loop", file);
    ASSERT_EQ(ReadFile(dir + "ROUTES/" + file).size(), 4u * 63) << Register();
    ASSERT_EQ(wp.size(), 4u);
    // The double clicks on one row of pixels share their latitude, those on one column their
    // longitude; the route runs east, south, west.
    EXPECT_EQ(wp[0].Lat, wp[1].Lat);
    EXPECT_EQ(wp[1].Lon, wp[2].Lon);
    EXPECT_EQ(wp[2].Lat, wp[3].Lat);
    EXPECT_LT(wp[0].Lon, wp[1].Lon);
    EXPECT_GT(wp[1].Lat, wp[2].Lat);
    EXPECT_GT(wp[2].Lon, wp[3].Lon);

    // "E&xit Editor", then "&Tools", "E&xit": the quit question is answered yes.
    Menu(kMenuX, kMenuY, {"f", "x"});
    Menu(kMenuX, kMenuY, {"t", "x"});
    ASSERT_TRUE(Ended()) << "the program did not end\n" << ReadFile(dir + "kelvane.err");

    // The next day: the boat at the first waypoint, the route opened from the register
    // ("&Routes", "&Open Route", the row, "Replace", then "Close" when the dialog comes back).
    StartAt(gps, wp[0].Position());
    Menu(kMenuX, kMenuY, {"r", "o"});
    const std::string list = Xdo("search --sync --onlyvisible --name '^Available Routes$'");
    ASSERT_FALSE(list.empty()) << "the register dialog did not come up";
    ClickIn(list, kRowX, kRowY);
    ClickIn(list, kReplaceX, kReplaceY);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string again = Xdo("search --sync --onlyvisible --name '^Available Routes$'");
    ASSERT_FALSE(again.empty()) << "the dialog comes back after Replace";
    ClickIn(again, kCloseX, kCloseY);
    Shot("opened");
    // "&Activate Route", then "Auto&Pilot On".
    Menu(kMenuX, kMenuY, {"r", "a"});
    Menu(kMenuX, kMenuY, {"r", "p"});

    // Sailing the legs, ten fixes each, ending on each waypoint.
    std::vector<Fix> track(4, Fix{wp[0].Position(), 90});
    const int courses[3] = {90, 180, 270};
    for (int leg = 0; leg < 3; ++leg) {
        const navcore::TLatLon a = wp[leg].Position(), b = wp[leg + 1].Position();
        for (int i = 1; i <= 10; ++i)
            track.push_back({{a.Lat + (b.Lat - a.Lat) * i / 10, a.Lon + (b.Lon - a.Lon) * i / 10},
                             courses[leg]});
    }
    gps.Sail(track);
    for (int i = 0; i < 80 && gps.Sailing(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    Shot("sailed");

    // The leg bearings steered, in turn: each leg's own, in the route's order.
    const std::vector<int> steered = LegBearings(gps.Heard());
    ASSERT_FALSE(steered.empty()) << "no APB sentence came";
    std::vector<int> legs;
    for (int b : steered) {
        int nearest = -1;
        for (int c : courses)
            if (std::abs(b - c) <= 2) nearest = c;
        ASSERT_NE(nearest, -1) << "a leg bearing of " << b;
        if (legs.empty() || legs.back() != nearest) legs.push_back(nearest);
    }
    EXPECT_EQ(legs, (std::vector<int>{90, 180, 270})) << gps.Heard();

    Menu(kMenuX, kMenuY, {"t", "x"});
    EXPECT_TRUE(Ended());
}

// --- A relative KELVANE_HOME ------------------------------------------------------------------

// The program started from the data directory's parent with KELVANE_HOME naming it relatively,
// as the README's example does: the trace chooser opened and cancelled moves no path, so it comes
// up again, and the settings are written at quit.
TEST_F(DesktopRoute, ARelativeHomeKeepsTheTraceChooserAndTheSettingsWorking) {
    Receiver gps(pty);
    std::filesystem::create_directories(dir + "TRACES");
    std::ofstream(dir + "TRACES/20240101.TRC", std::ios::binary) << std::string(30, '\0');
    const std::filesystem::path home = std::filesystem::path(dir).parent_path();
    StartAt(gps, {56 * 60000 + 2200, 2 * 60000 + 53500},
            {"KELVANE_HOME=" + home.filename().string()}, home.parent_path().string());
    if (HasFatalFailure()) return;
    // "&Marks", "&Old Trace"; "Cancel" (the dialog's second button, at 200, 40, 75 x 25).
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        Menu(kMenuX, kMenuY, {"m", "o"});
        const std::string chooser = WaitWindow("^Available Traces$", 10000);
        ASSERT_FALSE(chooser.empty()) << "the chooser did not come up\n"
                                      << ReadFile(dir + "kelvane.err");
        Shot("chooser-" + std::to_string(time));
        ClickIn(chooser, 237, 52);
        ASSERT_TRUE(WaitWindow("^Available Traces$", 500).empty()) << "Cancel closes it";
    }
    EXPECT_EQ(ReadFile(dir + "kelvane.err").find("does not exist"), std::string::npos)
        << ReadFile(dir + "kelvane.err");
    ASSERT_EQ(
        navcore::IniReadString("Program State", "Last Position", "<missing>", dir + "KELVANE.INI"),
        "<missing>");
    Menu(kMenuX, kMenuY, {"t", "x"});
    ASSERT_TRUE(Ended()) << ReadFile(dir + "kelvane.err");
    const std::string err = ReadFile(dir + "kelvane.err");
    EXPECT_EQ(err.find("cannot be written"), std::string::npos) << err;
    platform::FlushPrivateProfileCache();
    EXPECT_NE(
        navcore::IniReadString("Program State", "Last Position", "<missing>", dir + "KELVANE.INI"),
        "<missing>")
        << err;
}

// --- A termination signal while a route is being made ------------------------------------------

// Where the route stands when the signal comes.
enum class SignalMoment { RouteModified, SaveDialogOpen, QuitQuestionOpen };

class DesktopRouteSignal : public DesktopRoute, public ::testing::WithParamInterface<int> {
  protected:
    // The program started on the harbour chart with every box shown (nothing answers them), the
    // editor entered and three waypoints put down with double clicks; then brought to `moment`,
    // ended by the signal of the test, and what it left checked: the route in a new route file
    // under the entry "(unsaved)", said in one line on the standard error.
    void EndWhile(SignalMoment moment) {
        Receiver gps(pty);
        StartAt(gps, {56 * 60000 + 2200, 2 * 60000 + 53500}, {"KELVANE_TEST_ANSWER="});
        if (HasFatalFailure()) return;
        Menu(kMenuX, kMenuY, {"r", "e"});
        Menu(kMenuX, kMenuY, {"x"});
        for (int i = 0; i < 3; ++i) {
            Xdo("mousemove --window " + mainWindow + " " + std::to_string(kWaypoints[i][0]) + " " +
                std::to_string(kWaypoints[i][1]) + " click --repeat 2 --delay 80 1");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        if (moment == SignalMoment::SaveDialogOpen) {
            Menu(kMenuX, kMenuY, {"f", "s"});
            ASSERT_FALSE(WaitWindow("^Save Route$", 10000).empty()) << "no name dialog";
        } else if (moment == SignalMoment::QuitQuestionOpen) {
            // "E&xit Editor" asks to save: "No" keeps the route, modified, on the chart; then
            // "&Tools", "E&xit" asks whether to quit.
            Menu(kMenuX, kMenuY, {"f", "x"});
            const std::string ask = WaitWindow("^Warning$", 10000);
            ASSERT_FALSE(ask.empty()) << "the save question did not come";
            Xdo("windowfocus --sync " + ask);
            Xdo("key n");
            ASSERT_TRUE(Gone("^Warning$")) << "the save question stayed";
            Menu(kMenuX, kMenuY, {"t", "x"});
            ASSERT_FALSE(WaitWindow("^Confirmation$", 10000).empty()) << "no quit question";
        }
        Shot(std::string("signal-") + std::to_string(static_cast<int>(moment)));
        ASSERT_TRUE(Register().find("(unsaved)") == std::string::npos);
        kill(kelvane->Pid(), GetParam());
        ASSERT_TRUE(Ended()) << "the program did not end with exit code 0\n"
                             << ReadFile(dir + "kelvane.err");

        std::string file;
        const std::vector<markers::TWaypoint> wp = SavedRoute("(unsaved)", file);
        ASSERT_FALSE(file.empty()) << Register() << ReadFile(dir + "kelvane.err");
        ASSERT_EQ(ReadFile(dir + "ROUTES/" + file).size(), 3u * 63) << file;
        ASSERT_EQ(wp.size(), 3u);
        // East, then south: the double clicks as they were put down.
        EXPECT_EQ(wp[0].Lat, wp[1].Lat);
        EXPECT_LT(wp[0].Lon, wp[1].Lon);
        EXPECT_EQ(wp[1].Lon, wp[2].Lon);
        EXPECT_GT(wp[1].Lat, wp[2].Lat);
        const std::string err = ReadFile(dir + "kelvane.err");
        const std::string line =
            "kelvane: The modified route is saved as \"(unsaved)\" in " +
            std::filesystem::path(dir + "ROUTES/" + file).lexically_normal().string() + ".\n";
        EXPECT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(err.find("(unsaved)"), err.find(line) + line.find("(unsaved)"))
            << "said once: " << err;
    }
    // Waits for a window to go; true when it went.
    bool Gone(const std::string& name) {
        for (int i = 0; i < 25; ++i) {
            if (Xdo("search --onlyvisible --name '" + name + "'").empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
};

TEST_P(DesktopRouteSignal, KeepsARouteModifiedInTheEditor) {
    EndWhile(SignalMoment::RouteModified);
}

TEST_P(DesktopRouteSignal, KeepsTheRouteWhileTheNameDialogIsOpen) {
    EndWhile(SignalMoment::SaveDialogOpen);
}

TEST_P(DesktopRouteSignal, KeepsTheRouteWhileTheQuitQuestionIsOpen) {
    EndWhile(SignalMoment::QuitQuestionOpen);
}

INSTANTIATE_TEST_SUITE_P(DesktopSignals, DesktopRouteSignal,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM  ? "SIGTERM"
                                                : info.param == SIGINT ? "SIGINT"
                                                                       : "SIGHUP");
                         });

}  // namespace

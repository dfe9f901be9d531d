// The plotter's main window on the offscreen platform: start-up from a settings file, the COM port
// on a pseudo-terminal with the real serial component, the status line, help, the about box, the
// menus and shutdown.
#include <gtest/gtest.h>

#include <QTextBrowser>
#include <filesystem>
#include <string>
#include <vector>

#include "GpsTestKit.h"
#include "PlotterTestKit.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "plotter/AboutBox.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"
#include "widgets/HelpViewer.h"

namespace {

using plotter::TFrm;

// Drives the plotter's main window from start-up to shutdown without a user or a GPS receiver. A
// test writes a settings file into a temporary home, lets the window read it, then runs the GPS
// ticks by hand and checks the program-wide state, the status line and the files left behind.
// Receiver bytes enter through a pseudo-terminal that the settings name as a COM port. Message
// boxes land in a recorder that also supplies the answers. Since the state is global, it is reset
// before and after a test, and tests with several start-ups call TearDown and SetUp between them.
const std::string kRef = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// Holds one window with its home directory, recorder and settings. SetUp must come before Start,
// because Start writes into the home that SetUp makes. The window is declared after the home, so
// it is also destroyed first.
class FrmFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        kvtest::App();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
        home = std::make_unique<kvtest::TempHome>();
        // The recorder is a member and lives on through the TearDown and SetUp pairs that some
        // tests call themselves, so boxes and answers of the case before are cleared here.
        dialogs.asked.clear();
        dialogs.answer = widgets::mrYes;
    }
    void TearDown() override {
        // Boxes posted and not shown yet are answered here, not in the next test.
        QCoreApplication::processEvents();
        // A help handler that is still set goes before the window does, so that none referring to
        // the window is left in the application object, which outlives the test.
        if (kvtest::App().OnHelp) kvtest::App().OnHelp = nullptr;
        // The window goes while its home and the globals are still there, as its destruction may
        // still use them. The global pointer is cleared next so that it does not dangle.
        frm.reset();
        plotter::Frm = nullptr;
        home.reset();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
    }
    // Starts the main window on a settings file.
    void Start(const std::string& ini) {
        // The file must be in place before FormCreate, which takes the start-up state from it. A
        // test that needs other files, such as a chart or route register, writes them before
        // calling Start.
        home->Write("KELVANE.INI", ini);
        frm = std::make_unique<TFrm>();
        plotter::Frm = frm.get();
        frm->FormCreate(frm.get());
        // The test drives the ticks itself.
        timerWasEnabled = frm->ComTimer->Enabled();
        // With the timer off, a tick happens when a test calls PollGPS and at no other time, so
        // tests can count ticks exactly.
        frm->ComTimer->SetEnabled(false);
    }
    // The device path of the pseudo-terminal becomes the COM1 entry that "Com Port=1" selects.
    // Text in extra lands in [Program Setup] and must end its own line, since the [Ports] heading
    // follows directly.
    std::string IniWithPort(const std::string& slave, const std::string& extra = "") {
        return "[Program Setup]\r\nCom Port=1\r\n" + extra + "[Ports]\r\nCOM1=" + slave + "\r\n";
    }
    // Ticks until the boat has moved to lat, at most `most` ticks.
    int TicksUntilLat(int32_t lat, int most = 4) {
        // The pause comes before the tick so that bytes just written can arrive at the port. The
        // latitude is compared after a tick, so the result is 1 or more, even if the boat was
        // there already.
        for (int i = 1; i <= most; ++i) {
            kvtest::Settle();
            frm->PollGPS();
            if (navcore::BoatData.Lat == lat) return i;
        }
        // -1 stands for "not reached"; callers therefore test for a result above 0, or for -1 when
        // the boat must not move.
        return -1;
    }
    std::string Ini(const std::string& section, const std::string& key) {
        // The default "<missing>" tells a key that was never written from one written with an
        // empty value.
        return navcore::IniReadString(section, key, "<missing>", home->Path("KELVANE.INI"));
    }

    std::unique_ptr<kvtest::TempHome> home;
    std::unique_ptr<TFrm> frm;
    kvtest::DialogRecorder dialogs;
    // What FormCreate left in the timer before Start switched it off. Tests take true as the sign
    // that start-up ran to its end.
    bool timerWasEnabled = false;
};

// --- Start-up --------------------------------------------------------------------------------

TEST_F(FrmFixture, LastPositionAtStartUp) {
    // The line holds longitude first, then latitude, in thousandths of a minute: -300000;3000000
    // is 300 minutes west and 3000 minutes north, so 5 W 50 N. The fields below are in the
    // opposite order.
    const struct {
        const char* line;  // the "Last Position" line, or nothing
        int32_t lat;
        int32_t lon;
    } cases[] = {
        {"", 0, 0},
        {"Last Position=-300000;3000000\r\n", 3000000, -300000},
        {"Last Position= 12 ; 34\r\n", 0, 0},  // a blank after a number is no integer
        {"Last Position=12;-34\r\n", -34, 12},
        // Not two integers separated by ";": ignored, the start-up goes on.
        {"Last Position=abc\r\n", 0, 0},
        {"Last Position=300000\r\n", 0, 0},
        {"Last Position=1;x\r\n", 0, 0},
        {"Last Position=1;2;3\r\n", 0, 0},
        {"Last Position=;\r\n", 0, 0},
        {"Last Position=99999999999;1\r\n", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Gives the case fresh globals and an empty home. The order matters: the framework has
        // already called SetUp once, and it calls TearDown once more after the last case.
        TearDown();
        SetUp();
        Start(std::string("[Program State]\r\n") + c.line + "Auto Scroll=0\r\n");
        EXPECT_EQ(navcore::BoatData.Lat, c.lat);
        EXPECT_EQ(navcore::BoatData.Lon, c.lon);
        EXPECT_TRUE(timerWasEnabled) << "start-up completed";
        EXPECT_EQ(plotter::MouseMode, 1);
        // 1 is also the state with no port chosen, as here; 2 is kept for a port that failed to
        // open.
        EXPECT_EQ(plotter::ComState, 1);
        EXPECT_TRUE(dialogs.asked.empty());
    }
}

// The setting and the mode run opposite ways: Auto Scroll 1 gives MouseMode 0 with the default
// cursor, Auto Scroll 0 gives MouseMode 1 with cursor 100 and the NAC menu shown.
TEST_F(FrmFixture, AutoScrollChoosesMouseModeAndMenu) {
    Start("[Program State]\r\nAuto Scroll=1\r\n");
    EXPECT_EQ(plotter::MouseMode, 0);
    EXPECT_EQ(frm->Olay->Cursor(), widgets::crDefault);
    EXPECT_FALSE(frm->NAC->Visible());
    EXPECT_FALSE(frm->N5->Visible());
    EXPECT_TRUE(frm->Routes1->Visible());

    TearDown();
    SetUp();
    Start("[Program State]\r\nAuto Scroll=0\r\n");
    EXPECT_EQ(plotter::MouseMode, 1);
    EXPECT_EQ(frm->Olay->Cursor(), 100);
    EXPECT_TRUE(frm->NAC->Visible());
    for (widgets::TCursor c : {100, 101, 102})
        EXPECT_TRUE(widgets::Screen.HasCursor(c)) << c;
}

TEST_F(FrmFixture, SettingsOfTheWarningSound) {
    // The two sound settings live in different sections: the file name in [Program Setup], the
    // switch in [Program State]. The second start checks their defaults, DING.WAV and off.
    Start("[Program Setup]\r\nSound1=ALARM.WAV\r\n[Program State]\r\nWarning Sound=1\r\n");
    EXPECT_EQ(navcore::Speaker.WaveFile, "ALARM.WAV");
    EXPECT_TRUE(navcore::Speaker.SoundOn);
    TearDown();
    SetUp();
    Start("");
    EXPECT_EQ(navcore::Speaker.WaveFile, "DING.WAV");
    EXPECT_FALSE(navcore::Speaker.SoundOn);
}

// A save killed half-way leaves its temporary file; the start removes those of the plotter's own
// saves (settings, route register, the route files it lists) and nothing else.
TEST_F(FrmFixture, TheStartRemovesTheLeftoversOfCutSaves) {
    std::filesystem::create_directories(home->Path("ROUTES"));
    home->Write("KELROUTE.DIR", "[Register List]\r\n31415.RTE=Sail\r\n");
    // A leftover is named with a dot, the file's name, another dot and six letters or digits, and
    // lies in the directory of the file it was to replace.
    const std::vector<std::string> gone = {".KELVANE.INI.AbC123", ".KELROUTE.DIR.x1Y2z3",
                                           "ROUTES/.31415.RTE.Qw3rT9"};
    // Near misses, one for each limit of the clean-up: a file the plotter's start does not count
    // as its own, a route the register does not list, an ending of five characters, and a name
    // that goes on after the six.
    const std::vector<std::string> kept = {".KELCHART.DIR.AbC123", "ROUTES/.27182.RTE.Qw3rT9",
                                           ".KELVANE.INI.AbC12", "ROUTES/.31415.RTE.Qw3rT9.bak"};
    for (const std::string& name : gone)
        home->Write(name, "half");
    for (const std::string& name : kept)
        home->Write(name, "other");
    Start("[Program Setup]\r\nCom Port=0\r\n");
    for (const std::string& name : gone)
        EXPECT_FALSE(std::filesystem::exists(home->Path(name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(home->Path(name))) << name;
    EXPECT_EQ(home->Read("KELROUTE.DIR"), "[Register List]\r\n31415.RTE=Sail\r\n");
}

TEST_F(FrmFixture, GarbageSettingsFileStillStartsUp) {
    std::string junk;
    // 131 is odd, so the sequence runs through all 256 byte values, NUL and line feed among them,
    // before it repeats; 4000 bytes cover that more than fifteen times.
    for (int i = 0; i < 4000; ++i)
        junk += static_cast<char>((i * 131 + 7) % 256);
    // The leading line feed ends whatever line the junk left open, so that the section heading is
    // read as one and the bad values below really reach their keys.
    junk += "\n[Program Setup]\nCom Port=zz\nShow Time=-99999999999\n[Ports]\nCOM1=\x01\x02\n";
    junk += "[Program State]\nLast Position=\xff;\xfe\n";
    Start(junk);
    EXPECT_TRUE(timerWasEnabled);
    EXPECT_EQ(navcore::BoatData.Lat, 0);
    EXPECT_EQ(plotter::ComState, 1);  // "Com Port" falls back to 0: no port
    // Five ticks without a line from a receiver are what it takes for the status to become "DR".
    for (int i = 0; i < 5; ++i)
        frm->PollGPS();
    EXPECT_EQ(plotter::ErrorText, "DR");
}

TEST_F(FrmFixture, SkippedChartEntriesAreShownOnce) {
    home->Write("KELCHART.DIR",
                "[RegisterdCharts]\r\nGood=G.BMP;25000;05030000N;00130000W;05020000N;00110000W;\r\n"
                "Broken=B.BMP;big;05030000N;00130000W;05020000N;00110000W;\r\n"
                "Worse=W.BMP;1000;0503x000N;00130000W;05020000N;00110000W;\r\n");
    Start("");
    EXPECT_TRUE(timerWasEnabled);
    // The text of the first box is evaluated when the check fails, and then the list has an entry,
    // so the index is valid.
    EXPECT_TRUE(dialogs.asked.empty())
        << "nothing is shown before the window is up: " << dialogs.asked[0].Text;
    // Start-up collects the entries it cannot read, here a scale "big" and a latitude with an "x",
    // and this later call reports them together in one box.
    frm->ShowSkippedCharts();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Caption, "Kelvane");
    EXPECT_NE(dialogs.asked[0].Text.find("Broken"), std::string::npos);
    EXPECT_NE(dialogs.asked[0].Text.find("Worse"), std::string::npos);
    EXPECT_EQ(dialogs.asked[0].Text.find("Good"), std::string::npos);

    TearDown();
    SetUp();
    // SetUp has made a new home, so the register is written again, this time with the good entry
    // alone, and nothing is to be reported.
    home->Write("KELCHART.DIR",
                "[RegisterdCharts]\r\nGood=G.BMP;25000;05030000N;00130000W;"
                "05020000N;00110000W;\r\n");
    Start("");
    frm->ShowSkippedCharts();
    EXPECT_TRUE(dialogs.asked.empty());
}

// --- COM port and GPS through a pseudo-terminal ----------------------------------------------

TEST_F(FrmFixture, GpsFixThroughThePortTable) {
    kvtest::Pty pty;
    ASSERT_TRUE(pty.Ok());
    Start(IniWithPort(pty.Slave()));
    ASSERT_EQ(plotter::ComState, 1);
    // ComState is 1 without a port too, so an id of 0 or more is the proof that the device was
    // opened.
    ASSERT_GE(frm->GpsCom->CommId(), 0) << "COM1 opened on " << pty.Slave();
    ASSERT_TRUE(pty.Write(kRef));
    // 4807.038 N is 48 * 60 + 7.038 = 2887.038 minutes, kept as 2887038 thousandths. 01131.000 E
    // is 11 * 60 + 31 = 691 minutes, kept as 691000.
    EXPECT_GT(TicksUntilLat(2887038), 0);
    EXPECT_EQ(navcore::BoatData.Lon, 691000);
    EXPECT_EQ(frm->ILErrorMsg->Caption(), "GPS");
    EXPECT_EQ(frm->ILErrorMsg->Font().Color(), widgets::clBlack);
}

TEST_F(FrmFixture, SentenceSplitOverTicksOnTheRealPort) {
    kvtest::Pty pty;
    ASSERT_TRUE(pty.Ok());
    Start(IniWithPort(pty.Slave()));
    const std::string s =
        navcore::AddChecksum("$GNRMC,101010,A,5000.000,N,00500.000,E,5.0,45.0,010124,,") + "\r\n";
    // The length 2 is given because the first noise byte is NUL and would end a plain C string.
    // The first 30 characters stop after "005", inside the longitude, so the first tick has no
    // complete line.
    ASSERT_TRUE(pty.Write(std::string("\0\xff", 2) + s.substr(0, 30)));
    kvtest::Settle();
    frm->PollGPS();
    EXPECT_EQ(navcore::BoatData.Lat, 0);
    ASSERT_TRUE(pty.Write(s.substr(30)));
    EXPECT_GT(TicksUntilLat(3000000), 0);
    EXPECT_EQ(navcore::BoatData.Lon, 300000);
}

TEST_F(FrmFixture, WrongChecksumOnTheRealPortIsASignOfLifeOnly) {
    kvtest::Pty pty;
    ASSERT_TRUE(pty.Ok());
    Start(IniWithPort(pty.Slave()));
    std::string bad = kRef;
    // Guards the index: position 19 is the last digit of the degrees and minutes "4807". Changed
    // to 8, the latitude would read 48 * 60 + 8.038 minutes, the 2888038 that must not appear.
    ASSERT_EQ(bad[19], '7');
    bad[19] = '8';  // a damaged digit of the latitude
    ASSERT_TRUE(pty.Write(bad));
    EXPECT_EQ(TicksUntilLat(2888038, 3), -1);
    EXPECT_EQ(navcore::BoatData.Lat, 0);
    EXPECT_EQ(plotter::ErrorText, "GPS");
    EXPECT_GT(plotter::LastFixTick, 0) << "the line restarted the wait";
}

TEST_F(FrmFixture, ReceiverLogThroughThePseudoTerminal) {
    kvtest::Pty pty;
    ASSERT_TRUE(pty.Ok());
    Start(IniWithPort(pty.Slave()));
    const std::string log = kvtest::ReadFile(std::string(KV_TEST_DATA) + "/nmea/gpsd-ublox-8.log");
    const kvtest::ExpectedLines e = kvtest::Expected(log);
    // The checks below use the last expected fix, which needs a list that is not empty.
    ASSERT_FALSE(e.fixes.empty());
    // About a second of a fast receiver at a time, a tick after each.
    for (std::size_t off = 0; off < log.size(); off += 1500) {
        // Pieces of 1500 bytes cut sentences at arbitrary places, so the ticks must join them
        // again. Reading after each piece also keeps the terminal's buffer from filling up.
        ASSERT_TRUE(pty.Write(log.substr(off, 1500)));
        kvtest::Settle(5);
        frm->PollGPS();
    }
    // The last bytes may need further ticks; the loop ends early once the final latitude is
    // reached.
    for (int i = 0; i < 3 && navcore::BoatData.Lat != e.fixes.back().Lat; ++i) {
        kvtest::Settle();
        frm->PollGPS();
    }
    EXPECT_EQ(navcore::BoatData.Lat, e.fixes.back().Lat);
    EXPECT_EQ(navcore::BoatData.Lon, e.fixes.back().Lon);
    EXPECT_EQ(plotter::ErrorText, "GPS");
}

TEST_F(FrmFixture, PortsThatDoNotOpen) {
    const struct {
        const char* what;
        std::string ini;
    } cases[] = {
        {"missing device", "[Program Setup]\r\nCom Port=2\r\n[Ports]\r\nCOM2=/nonexistent/tty\r\n"},
        {"a directory", "[Program Setup]\r\nCom Port=1\r\n[Ports]\r\nCOM1=/tmp\r\n"},
        {"no such port number", "[Program Setup]\r\nCom Port=12\r\n"},
    };
    // Three ways to fail: a path that does not exist, a path that exists but is no terminal, and a
    // number without an entry in the port table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Start(c.ini);
        EXPECT_EQ(plotter::ComState, 2);
        EXPECT_TRUE(timerWasEnabled);
        EXPECT_TRUE(dialogs.asked.empty()) << "no message when opening fails";
        // Pins the wait exactly: after four silent ticks the status is not yet "DR", after the
        // fifth it is.
        for (int i = 0; i < 4; ++i)
            frm->PollGPS();
        EXPECT_NE(plotter::ErrorText, "DR");
        frm->PollGPS();
        EXPECT_EQ(plotter::ErrorText, "DR");
    }
}

TEST_F(FrmFixture, PortThatVanishes) {
    // Held by pointer so that the terminal can be closed in the middle of the test while the
    // window still has the port open.
    auto pty = std::make_unique<kvtest::Pty>();
    ASSERT_TRUE(pty->Ok());
    Start(IniWithPort(pty->Slave()));
    ASSERT_TRUE(pty->Write(kRef));
    ASSERT_GT(TicksUntilLat(2887038), 0);
    pty.reset();  // the receiver is gone
    // More ticks than the five that bring up "DR", so that some dead reckoning follows the switch.
    for (int i = 0; i < 12; ++i) {
        kvtest::Settle(2);
        frm->PollGPS();
    }
    EXPECT_EQ(plotter::ErrorText, "DR");
    EXPECT_EQ(frm->ILErrorMsg->Font().Color(), widgets::clRed);
    // Dead reckoning goes on from the last fix (22.4 knots, course 84.4).
    EXPECT_GT(navcore::BoatData.Lon, 691000);
    // Course 84.4 is nearly east: the northward part of 22.4 knots is about 2.2 knots, or 0.6
    // thousandths of a minute a second. After a few ticks that may not amount to a whole unit, so
    // an equal latitude passes.
    EXPECT_GE(navcore::BoatData.Lat, 2887038);
}

TEST_F(FrmFixture, OpenAndCloseComPort) {
    kvtest::Pty pty;
    ASSERT_TRUE(pty.Ok());
    Start("[Ports]\r\nCOM3=" + pty.Slave() + "\r\nCOM4=/nonexistent/tty\r\n");
    EXPECT_EQ(plotter::ComState, 1);
    EXPECT_LT(frm->GpsCom->CommId(), 0) << "Com Port 0: no port";
    frm->OpenComPort(3);
    EXPECT_EQ(plotter::ComState, 1);
    EXPECT_GE(frm->GpsCom->CommId(), 0);
    frm->CloseComPort();
    EXPECT_LT(frm->GpsCom->CommId(), 0);
    EXPECT_EQ(plotter::ComState, 1) << "closing leaves the state";
    frm->OpenComPort(3);
    // COM4 cannot be opened, yet COM3 must be closed by the attempt: a failed change of port does
    // not fall back to the one before.
    frm->OpenComPort(4);
    EXPECT_EQ(plotter::ComState, 2);
    EXPECT_LT(frm->GpsCom->CommId(), 0) << "the port open before is closed";
    frm->OpenComPort(0);
    EXPECT_EQ(plotter::ComState, 1) << "no port is no failure";
}

// --- Status line -----------------------------------------------------------------------------

TEST_F(FrmFixture, StatusLineTextsAndColours) {
    kvtest::Pty pty;
    ASSERT_TRUE(pty.Ok());
    Start(IniWithPort(pty.Slave()));
    EXPECT_EQ(frm->ILErrorMsg->Caption(), "DR") << "the form's initial caption";
    EXPECT_EQ(frm->DBGPSB->Caption(), "DR");
    for (int i = 0; i < 5; ++i)
        frm->PollGPS();
    EXPECT_EQ(frm->ILErrorMsg->Caption(), "DR");
    EXPECT_TRUE(frm->ILErrorMsg->Visible());
    EXPECT_EQ(frm->ILErrorMsg->Font().Color(), widgets::clRed);
    EXPECT_EQ(frm->DBGPSB->Caption(), "DR");
    EXPECT_EQ(frm->DBGPSB->Font().Color(), widgets::clRed);

    // A satellite sentence carries no position but is a complete line, and that is enough to turn
    // the status from "DR" to "GPS".
    ASSERT_TRUE(pty.Write("$GPGSV,1,1,00*79\r\n"));
    for (int i = 0; i < 3 && plotter::ErrorText != "GPS"; ++i) {
        kvtest::Settle();
        frm->PollGPS();
    }
    EXPECT_EQ(frm->ILErrorMsg->Caption(), "GPS");
    EXPECT_EQ(frm->ILErrorMsg->Font().Color(), widgets::clBlack);
    EXPECT_EQ(frm->DBGPSB->Caption(), "GPS");
    EXPECT_EQ(frm->DBGPSB->Font().Color(), widgets::clBlack);

    // An empty text hides ILErrorMsg as well as clearing both captions.
    plotter::ErrorText = "";
    frm->UpdateError();
    EXPECT_FALSE(frm->ILErrorMsg->Visible());
    EXPECT_EQ(frm->ILErrorMsg->Caption(), "");
    EXPECT_EQ(frm->DBGPSB->Caption(), "");
}

// --- Help and about box ----------------------------------------------------------------------

TEST_F(FrmFixture, HelpContextsBelow1000BecomeTheMainTopic) {
    std::string html = "<html><body>";
    for (int ctx : {1000, 7000, 20001}) {
        html += "<a name=\"ctx" + std::to_string(ctx) + "\"></a><h1>Topic " + std::to_string(ctx) +
                "</h1><p>text</p>";
    }
    // Written into the test's own home before Start, with three topics whose anchors are "ctx" and
    // the context number.
    home->Write("KVHELP.html", html + "</body></html>");
    Start("");
    ASSERT_EQ(kvtest::App().HelpFile(), home->Path("KVHELP.HLP"));
    const struct {
        int32_t asked;
        const char* shown;
    } cases[] = {{0, "ctx1000"},    {999, "ctx1000"},  {-5, "ctx1000"},
                 {1000, "ctx1000"}, {7000, "ctx7000"}, {20001, "ctx20001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // The viewer is first put on a topic other than the expected one, so a request that did
        // nothing would be noticed: 7000 starts from 1000, the other cases from 7000.
        kvtest::App().HelpContext(c.asked == 7000 ? 1000 : 7000);  // start from another topic
        kvtest::App().HelpContext(c.asked);
        EXPECT_EQ(widgets::HelpViewer().CurrentAnchor(), c.shown);
    }
    kvtest::App().HelpContext(20001);
    frm->Button1Click(frm->Button1);
    EXPECT_EQ(widgets::HelpViewer().CurrentAnchor(), "ctx1000");
    EXPECT_TRUE(dialogs.asked.empty());
    widgets::CloseHelpViewer();
}

TEST_F(FrmFixture, AboutBoxShowsAndIsFreed) {
    Start("");
    std::string caption;
    bool picture = false;
    std::string name;
    // The hook gets the box while it is open modally and must close it, which the OK click does.
    // Values checked later are copied out, as the box is gone once the menu click returns.
    widgets::SetModalFormHook([&](widgets::TForm& f) {
        auto* box = dynamic_cast<plotter::TAboutBox*>(&f);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box, plotter::AboutBox);
        caption = box->Caption();
        picture = !box->ProgramIcon->Picture().Empty();
        name = box->ProductName->Caption();
        EXPECT_EQ(box->ProductName->Font().Color(), widgets::clYellow);
        EXPECT_EQ(box->ProductShadow->Font().Color(), widgets::clBlack);
        box->OKButton->Click();
    });
    frm->About1->Click();
    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    widgets::SetModalFormHook(nullptr);
    EXPECT_EQ(caption, "About Kelvane  ");
    EXPECT_TRUE(picture);
    EXPECT_EQ(name, "Kelvane");
    EXPECT_EQ(plotter::AboutBox, nullptr);
}

// --- Menus -----------------------------------------------------------------------------------

std::vector<std::string> Captions(const widgets::TMenuItem& parent) {
    // Gives the direct entries of one menu, accelerator marks included; submenus are not entered,
    // and a separator appears as "-".
    std::vector<std::string> out;
    for (int32_t i = 0; i < parent.Count(); ++i)
        out.push_back(parent.Items(i)->Caption());
    return out;
}

TEST_F(FrmFixture, MenusCarryEveryEntry) {
    Start("");
    using V = std::vector<std::string>;
    EXPECT_EQ(Captions(frm->NormalPopup->Items()),
              (V{"&Charts", "-", "&Routes", "&Marks", "&Zoom", "&Tools", "&MARK MOB"}));
    EXPECT_EQ(Captions(*frm->NAC),
              (V{"&Find Boat", "&Best Chart", "&On Position", "List &All", "-", "&Print"}));
    EXPECT_EQ(Captions(*frm->Routes1), (V{"&Open Route", "&Reverse Route", "-", "&Activate Route",
                                          "Auto&Pilot On", "-", "Route &Editor"}));
    EXPECT_EQ(Captions(*frm->Markers1),
              (V{"&Set Marker", "&Clear Marker", "-", "&Trace Boat", "&Old Trace"}));
    EXPECT_EQ(Captions(*frm->ZoomIn1), (V{"&Normal", "&In", "&Out"}));
    EXPECT_EQ(Captions(*frm->Setup1),
              (V{"&Options...", "DR &Update", "&Refresh", "&About...", "E&xit"}));
    EXPECT_EQ(Captions(frm->SUPopup->Items()),
              (V{"&Find Boat", "&Auto Load", "-", "Available &Charts", "&List All Charts", "-",
                 "&Setup", "&Quit"}));
    EXPECT_EQ(Captions(frm->RtePopup->Items()),
              (V{"&Best Chart", "&More Charts", "&File", "-", "&Edit", "&List", "&Delete",
                 "&Reverse", "&Insert", "E&xtend"}));
    EXPECT_EQ(Captions(*frm->MoreCharts1), (V{"&On Position", "&List All"}));
    EXPECT_EQ(Captions(*frm->Finish1),
              (V{"&Open", "&Save", "Save &As", "&New", "&Import Trace", "E&xit Editor"}));

    EXPECT_EQ(frm->MANOVERBOARD1->Hint(), "Man Overboard");
    // These numbers are the help file's topics. The help topic tests look up the same ones, so a
    // new context here needs a topic of that number.
    EXPECT_EQ(frm->Routes1->HelpContext(), 20000);
    EXPECT_EQ(frm->LoadRoute2->EffectiveHelpContext(), 7000);
    EXPECT_EQ(frm->Reverse1->EffectiveHelpContext(), 7000);
    EXPECT_EQ(frm->ActivateRoute1->EffectiveHelpContext(), 20000);
    EXPECT_EQ(frm->In1->EffectiveHelpContext(), 1000);
    EXPECT_EQ(frm->Quit1->EffectiveHelpContext(), 1000);
    EXPECT_EQ(frm->RteEdit1->EffectiveHelpContext(), 20001);
    EXPECT_EQ(frm->RteList1->HelpContext(), 20001);
    // The bare window offers SUPopup, while the chart surfaces Map and Img offer NormalPopup.
    EXPECT_EQ(frm->PopupMenu(), frm->SUPopup);
    EXPECT_EQ(frm->Map->PopupMenu(), frm->NormalPopup);
    EXPECT_EQ(frm->Img->PopupMenu(), frm->NormalPopup);
    EXPECT_FALSE(frm->Print3->OnClick) << "the entry does nothing";
    EXPECT_TRUE(frm->About1->OnClick);
    EXPECT_TRUE(frm->TraceStart1->OnClick);
}

TEST_F(FrmFixture, TraceEntryCheckedWhenShowTraceIsSet) {
    // The check mark follows a recording that runs: the trace directory is there.
    std::filesystem::create_directory(home->Path("TRACES"));
    Start("[Program State]\r\nShow Trace=1\r\n");
    EXPECT_TRUE(frm->TraceStart1->Checked());
    TearDown();
    SetUp();
    // The home is a new one here, so the TRACES directory of the first start is gone.
    Start("[Program State]\r\nShow Trace=0\r\n");
    EXPECT_FALSE(frm->TraceStart1->Checked());
}

// --- Shutdown --------------------------------------------------------------------------------

TEST_F(FrmFixture, QuitQuestion) {
    Start("");
    bool canClose = true;
    dialogs.answer = widgets::mrNo;
    frm->FormCloseQuery(frm.get(), canClose);
    EXPECT_FALSE(canClose);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Text, "Do you want to quit");
    EXPECT_EQ(dialogs.asked[0].Type, widgets::mtConfirmation);
    EXPECT_EQ(dialogs.asked[0].Buttons, widgets::mbYesNo);
    dialogs.answer = widgets::mrYes;
    // canClose is still false from the first answer, so this also checks that a Yes sets it to
    // true and does not merely leave it alone.
    frm->FormCloseQuery(frm.get(), canClose);
    EXPECT_TRUE(canClose);
}

TEST_F(FrmFixture, AnsweringNoKeepsTheWindow) {
    Start("");
    // The window must really be shown, otherwise the visibility checks after the two answers would
    // prove nothing.
    frm->show();
    dialogs.answer = widgets::mrNo;
    frm->Quit1->Click();
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(frm->isVisible());
    // The start file had no such key, so "<missing>" shows that a refused quit does not reach the
    // shutdown's save.
    EXPECT_EQ(Ini("Program State", "Last Position"), "<missing>") << "nothing written";
    dialogs.answer = widgets::mrYes;
    frm->Quit1->Click();
    EXPECT_FALSE(frm->isVisible());
}

TEST_F(FrmFixture, ShutdownWritesTheProgramState) {
    // The old values differ from the expected ones: position 1;2 is replaced, and an Auto Scroll
    // of 2 comes back as 1.
    Start("; kept\r\n[Program State]\r\nAuto Scroll=2\r\nShow Trace=0\r\nLast Position=1;2\r\n");
    navcore::BoatData.Lat = 3000000;  // 50 N
    navcore::BoatData.Lon = 300000;   // 5 E
    frm->FormDestroy(frm.get());
    EXPECT_EQ(Ini("Program State", "Last Position"), "300000;3000000");
    EXPECT_EQ(Ini("Program State", "Auto Scroll"), "1");
    EXPECT_EQ(Ini("Program State", "Show Trace"), "0");
    // A search from the end limited to position 0 is a test for "starts with": the comment line is
    // still the first of the file.
    EXPECT_EQ(home->Read("KELVANE.INI").rfind("; kept", 0), 0u) << "other lines stay";
    EXPECT_LT(frm->GpsCom->CommId(), 0);
}

// A settings file that cannot be written at quit loses the position: that is said before the
// program ends; the trace is stopped and the port closed all the same.
TEST_F(FrmFixture, ShutdownSaysASettingsFileThatCannotBeWritten) {
    Start("[Program State]\r\nLast Position=1;2\r\n");
    // Changed after the start, so reading the settings works and the save alone fails, for want of
    // the directory NODIR.
    navcore::IniFileName = home->Dir() + "./NODIR/KELVANE.INI";
    frm->FormDestroy(frm.get());
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Text, "The settings file " + home->Path("NODIR/KELVANE.INI") +
                                         " cannot be written: \"Last Position\", \"Auto Scroll\" "
                                         "and \"Show Trace\" are not saved.");
    EXPECT_EQ(dialogs.asked[0].Flags, widgets::MB_OK | widgets::MB_ICONSTOP);
    EXPECT_LT(frm->GpsCom->CommId(), 0);
    // Shutdown's steps run once: a second call writes and says nothing.
    frm->FormDestroy(frm.get());
    EXPECT_EQ(dialogs.asked.size(), 1u);
}

TEST_F(FrmFixture, ShutdownAfterDeadReckoningWritesTheReckonedPosition) {
    Start("[Program State]\r\nLast Position=-300000;3000000\r\n");
    // No receiver is connected, so speed and course are set by hand for dead reckoning to work
    // from the start position.
    navcore::BoatData.Speed = 6.0L;
    navcore::BoatData.Course = 0.0L;  // north
    for (int i = 0; i < 10; ++i)
        frm->PollGPS();
    frm->FormDestroy(frm.get());
    // Six knots north is 6000 thousandths of a minute an hour, or 1.67 a second. Ten seconds give
    // 16.67, and with the fraction dropped 3000000 becomes 3000016. Due north leaves the longitude
    // as it was.
    EXPECT_EQ(Ini("Program State", "Last Position"), "-300000;3000016");
}

}  // namespace

// The options dialog "Kelvane Setup": every field from the settings and back into the right keys,
// the conversions and clamps, all-or-nothing saving, Cancel, the port, and the settings applied.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "GpsTestKit.h"
#include "PlotterTestKit.h"
#include "base/Real48.h"
#include "base/Rounding.h"
#include "markers/RouteControl.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "navcore/NavMath.h"
#include "platform/Profile.h"
#include "plotter/MainWindow.h"
#include "plotter/OptionsDialog.h"
#include "plotter/PlotState.h"

namespace {

using plotter::TFrm;
using plotter::TSetupFrm;

// Reference position used by the port test. 4807.038 N is 48 degrees 7.038 minutes, which is 48 x
// 60 + 7.038 = 2887.038 minutes. The boat's latitude is held in thousandths of a minute, so a
// sentence that was really read gives 2887038.
const std::string kRef = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// Builds both forms over a temporary home directory and drives the dialog as a user would. A test
// calls Start() once with the text of the settings file, then Options() for each showing of the
// dialog, and checks three places: the globals in navcore, the file through Ini() or home->Read(),
// and the boxes gathered in `dialogs`. Start() has to come first, because it creates the main
// window that Options() clicks on.
class OptionsFixture : public ::testing::Test {
  protected:
    // App() comes first because Qt needs its application object before any widget is built. The
    // globals and the profile cache are cleared before the new home is set up, so that values of
    // an earlier test are not carried into this one. The main window is left to Start(), since the
    // settings file has to be in place before it.
    void SetUp() override {
        kvtest::App();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
        platform::FlushPrivateProfileCache();
        home = std::make_unique<kvtest::TempHome>();
        // The trace directory: "Show Trace" stays on only while recording really runs.
        std::filesystem::create_directories(home->Path("TRACES"));
        // The recorder answers mrYes unless told otherwise; the boxes here are answered with OK.
        dialogs.answer = widgets::mrOk;
        setup = std::make_unique<TSetupFrm>();
        plotter::SetupFrm = setup.get();
    }
    // Also undoes what a test that stopped at a failed ASSERT may have left behind: the modal
    // hook, which refers to locals of Options(), and the write fault, which would make saving fail
    // in later tests. The forms go before the home directory, so that it still exists while they
    // are being destroyed, and each global pointer is cleared along with its form.
    void TearDown() override {
        widgets::SetModalFormHook(nullptr);
        platform::SetProfileWriteFault(std::nullopt);
        frm.reset();
        plotter::Frm = nullptr;
        setup.reset();
        plotter::SetupFrm = nullptr;
        home.reset();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
    }
    // The order matters. The file and the directories must exist before the main window's
    // FormCreate, and the dialog's FormCreate comes last because it already takes the boat colour
    // from the settings. The timer is stopped because kvtest::Settle() serves the event loop: with
    // it running, the port could be polled at a moment the test did not choose. Tests that want
    // the port read call PollGPS() themselves.
    void Start(const std::string& ini) {
        home->Write("KELVANE.INI", ini);
        // The trace directory of the defaults, so that recording runs and "Show Trace" stays on.
        std::filesystem::create_directories(home->Path("TRACES"));
        // The chart directories the tests name, so that no box says one is missing.
        std::filesystem::create_directories(home->Path("CHARTS"));
        std::filesystem::create_directories(home->Path("MAPS"));
        frm = std::make_unique<TFrm>();
        plotter::Frm = frm.get();
        frm->FormCreate(frm.get());
        frm->ComTimer->SetEnabled(false);
        setup->FormCreate(setup.get());
    }
    // Runs the options command; `act` works on the dialog while it is shown. The dialog is
    // cancelled afterwards when `act` left it open.
    void Options(const std::function<void(TSetupFrm&)>& act) {
        // The hook runs inside the Click() on the menu item below, so capturing `act` by reference
        // is sound, and the hook is taken out again before Options() returns. A failing ASSERT in
        // here leaves just this lambda: `act` is then not run and the test itself goes on.
        widgets::SetModalFormHook([&](widgets::TForm& f) {
            auto* d = dynamic_cast<TSetupFrm*>(&f);
            ASSERT_EQ(d, setup.get());
            // Outcome is 3 for Cancel and 1 for Save. It has to stand at 3 before the user does
            // anything, so that a dialog closed in some other way counts as cancelled. The dialog
            // object is reused between showings, so this also catches a 1 left by the previous
            // Save.
            EXPECT_EQ(d->Outcome, 3) << "Cancel before showing";
            act(*d);
            // Taken before the Cancel click below, so after Options() it tells whether Save was
            // refused. Each showing overwrites it.
            stillOpen = d->Modal() && d->ModalResult() == widgets::mrNone;
            if (stillOpen) d->Button2->Click();
        });
        frm->Parameters1->Click();
        widgets::SetModalFormHook(nullptr);
    }
    // The default "<missing>" tells a key that is absent from one that is present but empty.
    std::string Ini(const std::string& section, const std::string& key) {
        return navcore::IniReadString(section, key, "<missing>", home->Path("KELVANE.INI"));
    }

    std::unique_ptr<kvtest::TempHome> home;
    std::unique_ptr<TFrm> frm;
    std::unique_ptr<TSetupFrm> setup;
    // Constructed with the fixture, thus before SetUp() calls App(). App() installs its failing
    // answer just when no hook is set, so the recorder's hook stays in place. It outlives
    // TearDown(), so boxes raised while the forms are destroyed are still answered.
    kvtest::DialogRecorder dialogs;
    bool stillOpen = false;
};

// Values as the file stores them, which is not always how the dialog shows them: Default Speed is
// in tenths (65 is 6.5), Default XTE, Route Force and Trace Distance are in thousandths of a
// nautical mile, and Trace CompDev is in degrees.
const std::string kFull =
    "[Program Setup]\r\n"
    "Com Port=2\r\nShow Time=7\r\nRoute Preload=30\r\nRoute Force=50\r\nUnit Id=II\r\n"
    "AutoP Msg=2\r\nAutoP Upd=15\r\nAutoP XTEAmp=120\r\nTrace Time=90\r\nTrace Distance=500\r\n"
    "Trace CompDev=5\r\nRoute Infobox=0\r\nBoat Color=9\r\nDefault Speed=65\r\n"
    "Default XTE=250\r\n"
    "[Program State]\r\n"
    "Show Rings=0\r\nDashboard=0\r\nAuto Offset=0\r\nWarning Sound=1\r\nDouble Click=1\r\n"
    "Auto Scroll=1\r\n";

// Checks the loading direction alone: no button is clicked, so Options() cancels the dialog
// afterwards.
TEST_F(OptionsFixture, TheDialogShowsEverySetting) {
    Start(kFull);
    EXPECT_EQ(setup->Caption(), "Kelvane Setup");
    EXPECT_EQ(setup->ClientWidth(), 457);
    EXPECT_EQ(setup->ClientHeight(), 281);
    EXPECT_EQ(setup->HelpContext(), 9000);
    ASSERT_EQ(setup->TabbedNotebook1->PageCount(), 5);
    const char* pages[] = {"Display", "Route", "Comm", "Logg + Trace", "Warnings"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(setup->TabbedNotebook1->PageName(i), pages[i]);
    // The colour is set before the dialog is first shown; the other fields are looked at once it
    // is open.
    EXPECT_EQ(setup->BColor->ForegroundIndex(), 9) << "FormCreate";

    Options([](TSetupFrm& d) {
        EXPECT_EQ(d.ComBox->Text(), "Com 2");
        EXPECT_EQ(d.UpdInrvl->Value(), 7);
        EXPECT_FALSE(d.RingOn->Checked());
        EXPECT_FALSE(d.DashOn->Checked());
        EXPECT_FALSE(d.AheadOn->Checked());
        EXPECT_EQ(d.RtePreTime->Value(), 30);
        EXPECT_EQ(d.RteForce->Value(), 93);  // 50 x 1.852 = 92.6 m
        EXPECT_EQ(d.NMEA_ID->Text(), "II");
        EXPECT_EQ(d.AP_TYPE->Text(), "2.0 APB");
        EXPECT_EQ(d.AP_INTER->Value(), 15);
        EXPECT_EQ(d.AP_XTEAMP->Value(), 120);
        EXPECT_EQ(d.TraceT->Value(), 90);
        // 500 thousandths of a mile x 1.852 = 926 m, with nothing to round.
        EXPECT_EQ(d.TraceD->Value(), 926);
        EXPECT_EQ(d.TraceC->Value(), 5);
        EXPECT_FALSE(d.RteBox->Checked());
        EXPECT_TRUE(d.Sound->Checked());
        EXPECT_EQ(d.BColor->ForegroundIndex(), 9);
        EXPECT_EQ(d.MDClick->ItemIndex(), 1);
        EXPECT_TRUE(d.AutoMode->Checked());
        // The field has a fixed number of places, so 6.5 carries a leading zero.
        EXPECT_EQ(d.DSPD->EditText(), "06.5");
        EXPECT_EQ(d.DXTE->EditText(), "0.250");  // 250 thousandths: a quarter of a mile
    });
}

// The file starts with a comment and a key that the dialog has no field for. Both must survive
// Save, which therefore has to change single keys and may not write the file anew from the
// settings.
TEST_F(OptionsFixture, SaveWritesEveryKeyIntoItsSection) {
    Start("; boat\r\n[Program Setup]\r\nChart Dir=.\\MAPS\\\r\n");
    Options([](TSetupFrm& d) {
        // The item index is the port number itself: index 0 is saved as "0", and index 2 is the
        // item "Com 2".
        d.ComBox->SetItemIndex(0);
        d.UpdInrvl->SetValue(9);
        d.RingOn->SetChecked(false);
        d.DashOn->SetChecked(false);
        d.AheadOn->SetChecked(false);
        d.RtePreTime->SetValue(45);
        d.RteForce->SetValue(100);  // 100 / 1.852 = 53.996
        d.NMEA_ID->SetText("EC");
        d.AP_TYPE->SetItemIndex(1);
        d.AP_INTER->SetValue(0);
        d.AP_XTEAMP->SetValue(250);
        d.TraceT->SetValue(120);
        d.TraceD->SetValue(1852);
        d.TraceC->SetValue(12);
        d.RteBox->SetChecked(false);
        d.Sound->SetChecked(true);
        d.BColor->SetForegroundIndex(4);
        d.MDClick->SetItemIndex(1);
        d.AutoMode->SetChecked(true);
        // The decimal point is dropped on the way to the file: 12.5 becomes 125 tenths and 1.250
        // becomes 1250 thousandths.
        d.DSPD->SetEditText("12.5");
        d.DXTE->SetEditText("1.250");
        d.Button1->Click();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(setup->Outcome, 1);
    // The last two rows, Show Trace and Auto Loggbook, belong to no field set above; Save writes
    // them as well. Show Trace comes out as 1 because the TRACES directory exists.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } want[] = {
        {"Program Setup", "Com Port", "0"},          {"Program Setup", "Show Time", "9"},
        {"Program State", "Show Rings", "0"},        {"Program State", "Dashboard", "0"},
        {"Program State", "Auto Offset", "0"},       {"Program Setup", "Route Preload", "45"},
        {"Program Setup", "Route Force", "54"},      {"Program Setup", "Unit Id", "EC"},
        {"Program Setup", "AutoP Msg", "1"},         {"Program Setup", "AutoP Upd", "0"},
        {"Program Setup", "AutoP XTEAmp", "250"},    {"Program Setup", "Trace Time", "120"},
        {"Program Setup", "Trace Distance", "1000"}, {"Program Setup", "Trace CompDev", "12"},
        {"Program Setup", "Route Infobox", "0"},     {"Program State", "Warning Sound", "1"},
        {"Program Setup", "Boat Color", "4"},        {"Program State", "Double Click", "1"},
        {"Program State", "Auto Scroll", "1"},       {"Program Setup", "Default Speed", "125"},
        {"Program Setup", "Default XTE", "1250"},    {"Program State", "Show Trace", "1"},
        {"Program Setup", "Auto Loggbook", "1"},
    };
    for (const auto& w : want) {
        SCOPED_TRACE(w.key);
        EXPECT_EQ(Ini(w.section, w.key), w.value);
        // A key written into the wrong section as well would go unnoticed if just the right one
        // were read, so the other section is asked too.
        const std::string other =
            std::string(w.section) == "Program Setup" ? "Program State" : "Program Setup";
        EXPECT_EQ(Ini(other, w.key), "<missing>") << "only in " << w.section;
    }
    EXPECT_EQ(Ini("Program Setup", "Chart Dir"), ".\\MAPS\\");
    // rfind() with position 0 can match at the very start and nowhere else, so this tests that the
    // file still begins with these lines in this order.
    EXPECT_EQ(home->Read("KELVANE.INI").rfind("; boat\r\n[Program Setup]\r\nChart Dir=", 0), 0u);
    // In force at once.
    EXPECT_EQ(navcore::UnitId.str(), "EC");
    // The expected value goes through AsReal48 as well, so that both sides are compared at the
    // precision of the setting's type.
    EXPECT_EQ(navcore::DefaultSpeed.Value(), base::AsReal48(12.5L));
    EXPECT_TRUE(navcore::Speaker.SoundOn);
    EXPECT_EQ(frm->BoatC->Pen().Color(), widgets::clNavy);
    // Automatic mode was switched on above. It takes effect through the main window: the mouse
    // mode drops to 0 and the NAC item disappears.
    EXPECT_EQ(plotter::MouseMode, 0);
    EXPECT_FALSE(frm->NAC->Visible());
    EXPECT_TRUE(dialogs.asked.empty());
}

// Shown from the setting and saved back from what was shown, without touching the field.
TEST_F(OptionsFixture, ConversionsClampsAndRoundTrips) {
    // Works on SILoad() and SISave() directly, without showing the dialog. Passing through whole
    // metres loses nothing by itself: rounding is off by at most 0.5 m, which is 0.27 thousandths
    // of a mile, so the way back lands on the same number (50 gives 92.6, shown as 93, and 93 /
    // 1.852 = 50.2 gives 50). What does change a value is a clamp: 300 is shown as 500 m and saved
    // as 270, though nobody touched the field.
    Start("");
    // One row is one round trip: `set` stores the value, SILoad() fills the fields, `shown` reads
    // the field, SISave() stores it back and `saved` reads the setting. Both readings are turned
    // into text so that numbers, edit texts and the talker fit the same table.
    struct Case {
        const char* what;
        std::function<void()> set;  // the setting before
        std::function<std::string(TSetupFrm&)> shown;
        std::function<std::string()> saved;  // the setting after Save
        const char* wantShown;
        const char* wantSaved;
    };
    using navcore::DegToRad;
    // Takes long long so that an unsigned 16-bit setting keeps its value. In the AutoP Msg row no
    // item is selected, and the index -1 is stored as 65535; printed through a signed 16-bit type
    // it would look like -1 again.
    auto n = [](long long v) { return std::to_string(v); };
    const Case cases[] = {
        {"Route Force 50", [] { navcore::RouteForce = 50; },
         [&](TSetupFrm& d) { return n(d.RteForce->Value()); },
         [&] { return n(navcore::RouteForce); }, "93", "50"},
        {"Route Force 300", [] { navcore::RouteForce = 300; },  // 555.6 m, limited to 500
         [&](TSetupFrm& d) { return n(d.RteForce->Value()); },
         [&] { return n(navcore::RouteForce); }, "500", "270"},
        {"Route Force 1", [] { navcore::RouteForce = 1; },  // 2 m, limited to 5 m
         [&](TSetupFrm& d) { return n(d.RteForce->Value()); },
         [&] { return n(navcore::RouteForce); }, "5", "3"},
        {"Trace Distance 500", [] { navcore::TraceDistance = 500; },
         [&](TSetupFrm& d) { return n(d.TraceD->Value()); },
         [&] { return n(navcore::TraceDistance); }, "926", "500"},
        {"Trace Distance 100000", [] { navcore::TraceDistance = 100000; },  // 185200 m
         [&](TSetupFrm& d) { return n(d.TraceD->Value()); },
         [&] { return n(navcore::TraceDistance); }, "100000", "53996"},
        {"Trace CompDev 5", [] { navcore::TraceCompDev = DegToRad(5); },
         [&](TSetupFrm& d) { return n(d.TraceC->Value()); },
         [&] { return n(base::Round(navcore::RadToDeg(navcore::TraceCompDev))); }, "5", "5"},
        {"Trace CompDev 45", [] { navcore::TraceCompDev = DegToRad(45); },
         [&](TSetupFrm& d) { return n(d.TraceC->Value()); },
         [&] { return n(base::Round(navcore::RadToDeg(navcore::TraceCompDev))); }, "30", "30"},
        {"Show Time 0", [] { navcore::ShowTime = 0; },
         [&](TSetupFrm& d) { return n(d.UpdInrvl->Value()); }, [&] { return n(navcore::ShowTime); },
         "1", "1"},
        {"Trace Time 0", [] { navcore::TraceTime = 0; },
         [&](TSetupFrm& d) { return n(d.TraceT->Value()); }, [&] { return n(navcore::TraceTime); },
         "1", "1"},
        {"AutoP XTEAmp 65535", [] { navcore::AutoPXTEAmp = 65535; },
         [&](TSetupFrm& d) { return n(d.AP_XTEAMP->Value()); },
         [&] { return n(navcore::AutoPXTEAmp); }, "500", "500"},
        {"AutoP Msg 20", [] { navcore::AutoPMsg = 20; },
         [&](TSetupFrm& d) { return n(d.AP_TYPE->ItemIndex()); },
         [&] { return n(navcore::AutoPMsg); }, "-1", "65535"},
        {"Double Click 5", [] { navcore::DoubleClickAction = 5; },
         [&](TSetupFrm& d) { return n(d.MDClick->ItemIndex()); },
         [&] { return n(navcore::DoubleClickAction); }, "1", "1"},
        {"Default Speed 6.5", [] { navcore::DefaultSpeed = 6.5L; },
         [&](TSetupFrm& d) { return d.DSPD->EditText(); },
         [&] { return n(base::Round(navcore::DefaultSpeed * 10.0L)); }, "06.5", "65"},
        {"Default Speed 10", [] { navcore::DefaultSpeed = 10.0L; },
         [&](TSetupFrm& d) { return d.DSPD->EditText(); },
         [&] { return n(base::Round(navcore::DefaultSpeed * 10.0L)); }, "10.0", "100"},
        {"Default Speed 0.5", [] { navcore::DefaultSpeed = 0.5L; },
         [&](TSetupFrm& d) { return d.DSPD->EditText(); },
         [&] { return n(base::Round(navcore::DefaultSpeed * 10.0L)); }, "00.5", "5"},
        {"Default XTE 100", [] { navcore::DefaultXTE = 100; },
         [&](TSetupFrm& d) { return d.DXTE->EditText(); }, [&] { return n(navcore::DefaultXTE); },
         "0.100", "100"},
        {"Default XTE 0", [] { navcore::DefaultXTE = 0; },
         [&](TSetupFrm& d) { return d.DXTE->EditText(); }, [&] { return n(navcore::DefaultXTE); },
         "0.000", "0"},
        {"Default XTE 9999", [] { navcore::DefaultXTE = 9999; },
         [&](TSetupFrm& d) { return d.DXTE->EditText(); }, [&] { return n(navcore::DefaultXTE); },
         "9.999", "9999"},
        {"Default XTE 20000", [] { navcore::DefaultXTE = 20000; },  // beyond the field
         [&](TSetupFrm& d) { return d.DXTE->EditText(); }, [&] { return n(navcore::DefaultXTE); },
         "9.999", "9999"},
        // Stored values that the fields cannot hold are shown held to them, so that Save takes
        // them without a retyping.
        {"Default Speed -2.1", [] { navcore::DefaultSpeed = -2.1L; },
         [&](TSetupFrm& d) { return d.DSPD->EditText(); },
         [&] { return n(base::Round(navcore::DefaultSpeed * 10.0L)); }, "00.0", "0"},
        {"Default Speed 150", [] { navcore::DefaultSpeed = 150.0L; },
         [&](TSetupFrm& d) { return d.DSPD->EditText(); },
         [&] { return n(base::Round(navcore::DefaultSpeed * 10.0L)); }, "99.9", "999"},
        {"Default XTE -5", [] { navcore::DefaultXTE = -5; },
         [&](TSetupFrm& d) { return d.DXTE->EditText(); }, [&] { return n(navcore::DefaultXTE); },
         "0.000", "0"},
        {"Show Time 32767", [] { navcore::ShowTime = 32767; },
         [&](TSetupFrm& d) { return n(d.UpdInrvl->Value()); }, [&] { return n(navcore::ShowTime); },
         "60", "60"},
        // A "Unit Id" that is not two capital letters shows the talker that is sent.
        {"Unit Id X", [] { navcore::UnitId = "X"; },
         [&](TSetupFrm& d) { return d.NMEA_ID->EditText(); }, [&] { return navcore::UnitId.str(); },
         "GP", "GP"},
        {"Unit Id g1", [] { navcore::UnitId = "g1"; },
         [&](TSetupFrm& d) { return d.NMEA_ID->EditText(); }, [&] { return navcore::UnitId.str(); },
         "GP", "GP"},
        {"Unit Id II", [] { navcore::UnitId = "II"; },
         [&](TSetupFrm& d) { return d.NMEA_ID->EditText(); }, [&] { return navcore::UnitId.str(); },
         "II", "II"},
        {"Com Port 7", [] { navcore::ComPort = 7; },  // no item: the port is kept
         [&](TSetupFrm& d) { return n(d.ComBox->ItemIndex()); },
         [&] { return n(navcore::ComPort); }, "-1", "7"},
        {"Com Port 3", [] { navcore::ComPort = 3; }, [&](TSetupFrm& d) { return d.ComBox->Text(); },
         [&] { return n(navcore::ComPort); }, "Com 3", "3"},
    };
    // The settings are not reset between rows, so each row starts from what the rows before it
    // saved. A new row should set what it reads, and not count on defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        setup->SILoad();
        EXPECT_EQ(c.shown(*setup), c.wantShown);
        setup->SISave();
        EXPECT_EQ(c.saved(), c.wantSaved);
    }
    // Typed metres back into thousandths of a mile, rounded.
    setup->SILoad();
    // SetText() stands for typing here. 185 lies within the field's 5 to 500 m; the text in the
    // next line is no number at all, and the distance saved from it is 0.
    setup->RteForce->SetText("185");
    setup->TraceD->SetText("junk");  // reads as the least value
    setup->SISave();
    EXPECT_EQ(navcore::RouteForce, 100);  // 185 / 1.852 = 99.89
    EXPECT_EQ(navcore::TraceDistance, 0);
}

// Each case has exactly one bad field, so the message can be held to the name of that field. An
// underscore is an empty place of the mask.
TEST_F(OptionsFixture, AFieldThatDoesNotConvertChangesNothingAndKeepsTheDialogOpen) {
    const std::string file = "[Program Setup]\r\nShow Time=5\r\nDefault XTE=100\r\n";
    Start(file);
    const std::string before = home->Read("KELVANE.INI");
    const struct {
        const char* speed;  // edit texts
        const char* xte;
        const char* named;  // what the message names
    } cases[] = {
        {"__._", "0.100", "Speed"},    // emptied
        {"5_.0", "0.100", "Speed"},    // a gap inside
        {"10.0", "0.1__", "XTE-max"},  // digits missing: no guessing at 0.001 or 0.100
        {"10.0", "_.___", "XTE-max"},
        {"1_._", "0.100", "Speed"},  // half-typed: never "Default Speed=1"
        {"10.0", "2.___", "XTE-max"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + " " + c.xte);
        dialogs.asked.clear();
        bool openAfterSave = false;
        int pageShown = -1;
        Options([&](TSetupFrm& d) {
            // This value and the port below are valid. They must still not reach the settings,
            // which shows that the texts are checked before the first setting is stored.
            d.UpdInrvl->SetValue(30);  // a field before the bad one
            d.ComBox->SetItemIndex(3);
            d.DSPD->SetEditText(c.speed);
            d.DXTE->SetEditText(c.xte);
            d.Button1->Click();
            // Read inside the callback, because Options() cancels the dialog as soon as the
            // callback returns, and after that the modal state is gone.
            openAfterSave = d.Modal() && d.ModalResult() == widgets::mrNone;
            pageShown = d.TabbedNotebook1->PageIndex();
            EXPECT_EQ(d.Outcome, 3);
        });
        EXPECT_TRUE(openAfterSave);
        EXPECT_EQ(pageShown, 1) << "the Route page";
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_NE(dialogs.asked[0].Text.find(c.named), std::string::npos) << dialogs.asked[0].Text;
        EXPECT_EQ(dialogs.asked[0].Caption, "Kelvane");
        EXPECT_EQ(navcore::ShowTime, 5);
        EXPECT_EQ(navcore::ComPort, 0);
        EXPECT_EQ(navcore::DefaultXTE, 100);
        // The file names no Default Speed, so 10.0 is the built-in default. The half-typed "1_._"
        // would show up here as 1.
        EXPECT_EQ(navcore::DefaultSpeed.Value(), 10.0L);
        EXPECT_EQ(home->Read("KELVANE.INI"), before);
        EXPECT_EQ(plotter::ComState, 1) << "the port is untouched";
    }
}

// A number typed beyond a spin field's range is refused naming the field, on the field's page;
// it is never read as the nearest bound ("4000" s is not 60 s) and nothing is saved.
TEST_F(OptionsFixture, ANumberTypedBeyondASpinFieldsRangeIsRefused) {
    // Both settings differ from the bounds of their fields, so a value silently moved to a bound
    // (1 or 60, 1 or 3600) would be noticed, except 60 in Trace Time, which is not a bound there.
    Start("[Program Setup]\r\nShow Time=5\r\nTrace Time=60\r\n");
    const std::string before = home->Read("KELVANE.INI");
    const struct {
        // A pointer to member, so that one loop can drive fields of different pages; it is applied
        // to the open dialog as d.*c.field.
        widgets::TSpinEdit* TSetupFrm::*field;
        const char* typed;
        int page;
        const char* message;
    } cases[] = {
        {&TSetupFrm::UpdInrvl, "4000", 0,
         "Boat, Update Interval: \"4000\" is not allowed; type seconds from 1 to 60."},
        {&TSetupFrm::RteForce, "9000", 1,
         "Next Waypoint, Force Load: \"9000\" is not allowed; type metres from 5 to 500."},
        {&TSetupFrm::AP_XTEAMP, "1", 2,
         "Autopilot, XTE Ampl. factor: \"1\" is not allowed; type percent from 5 to 500."},
        {&TSetupFrm::TraceT, "36000", 3,
         "Trace Interval, Min. Time: \"36000\" is not allowed; type seconds from 1 to 3600."},
        {&TSetupFrm::TraceC, "45", 3,
         "Trace Interval, Compass Chg.: \"45\" is not allowed; type degrees from 1 to 30."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.asked.clear();
        int pageShown = -1;
        Options([&](TSetupFrm& d) {
            widgets::TSpinEdit* field = d.*c.field;
            // The page is brought to the front first so that the field can take the focus.
            // Selecting the old text makes the typed digits replace it; otherwise "4000" would be
            // joined to the 5 already there.
            d.TabbedNotebook1->SetPageIndex(c.page);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, c.typed);
            // The field itself must let the whole number through. If it cut or corrected the text
            // while typing, the refusal on Save would not be tested at all.
            EXPECT_EQ(field->Text(), c.typed);
            d.Button1->Click();
            pageShown = d.TabbedNotebook1->PageIndex();
        });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(pageShown, c.page);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].Text, c.message);
        EXPECT_EQ(navcore::ShowTime, 5);
        EXPECT_EQ(navcore::TraceTime, 60);
        EXPECT_EQ(home->Read("KELVANE.INI"), before);
    }
}

// The talker of the autopilot's sentences: "X" or "g1" would give "$XAPA" or "$g1APB".
TEST_F(OptionsFixture, TheNmeaIdMustBeTwoCapitalLetters) {
    const std::string file = "[Program Setup]\r\nUnit Id=II\r\nShow Time=5\r\n";
    Start(file);
    const std::string before = home->Read("KELVANE.INI");
    const struct {
        const char* text;  // set by the program: the mask's own checks are not asked
        // The mask fills missing places with underscores, and the message quotes the text in that
        // form: "X" appears as "X_". In the last case the hex escape ends before the S, as S is no
        // hex digit. That text is refused too, so a letter outside A to Z does not count as a
        // capital.
        const char* shown;
    } cases[] = {{"X", "X_"}, {"", "__"}, {"g1", "g1"}, {"G1", "G1"}, {"\xC9S", "\xC9S"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        dialogs.asked.clear();
        int pageShown = -1;
        Options([&](TSetupFrm& d) {
            // A valid change on another page, which has to be dropped along with the refused
            // talker.
            d.UpdInrvl->SetValue(30);
            d.NMEA_ID->SetText(c.text);
            d.Button1->Click();
            pageShown = d.TabbedNotebook1->PageIndex();
            EXPECT_EQ(d.Outcome, 3);
        });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(pageShown, 2) << "the Comm page";
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].Text, std::string("Autopilot, NMEA Id: \"") + c.shown +
                                             "\" is not two capital letters; type the talker, "
                                             "GP for a GPS.");
        EXPECT_EQ(navcore::UnitId.str(), "II");
        EXPECT_EQ(navcore::ShowTime, 5);
        EXPECT_EQ(home->Read("KELVANE.INI"), before);
    }
    // Two capitals are taken.
    Options([](TSetupFrm& d) {
        // Uses the same dialog after five refusals, so it also shows that a refused Save does not
        // block a later good one.
        d.NMEA_ID->SetEditText("EC");
        d.Button1->Click();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(Ini("Program Setup", "Unit Id"), "EC");
}

// "Show Waypoint Info.Box" acts on Save, not at the next activation of the route.
TEST_F(OptionsFixture, SaveAppliesTheWaypointHintsAtOnce) {
    // Starts with the hints off and a route of two waypoints, so the expected count is 2 or 0 and
    // nothing between.
    Start("[Program Setup]\r\nRoute Infobox=0\r\n");
    markers::TRouteControl& route = *frm->RouteControl;
    markers::TWaypoint w;
    w.Lat = 3021000;
    w.Lon = -85000;
    w.Text = "Needles";
    route.AddWaypointRecord(w);
    w.Lat = 3027000;
    route.AddWaypointRecord(w);
    route.SetNavigating(true);
    // Walks the linked marks and counts those whose hint is both switched on and filled. The whole
    // && expression is the condition of the ?:, so each mark adds 1 or 0.
    auto hints = [&] {
        int n = 0;
        for (markers::Tmark* m = route.FirstMark; m; m = m->Next)
            n += m->ShowHint() && !m->Hint().empty() ? 1 : 0;
        return n;
    };
    ASSERT_EQ(hints(), 0);
    // Goes both ways on the same route, since taking the hints away has to work at once just as
    // showing them does.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        Options([on](TSetupFrm& d) {
            d.RteBox->SetChecked(on);
            d.Button1->Click();
        });
        EXPECT_EQ(navcore::RouteInfobox, on);
        EXPECT_EQ(hints(), on ? 2 : 0);
    }
    // Outside route mode (the route editor) there are no hints, and the selection stays.
    route.SetNavigating(false);
    // Gives the first mark a look that differs from its neighbour's. If applying the hints redrew
    // the marks in their plain look, the selection would be lost and the last check would fail.
    // The loop above ended with the box off, so switching it on below is a real change.
    route.FirstMark->SetLook(markers::kThisOnly, markers::kLookSelected);
    Options([](TSetupFrm& d) {
        d.RteBox->SetChecked(true);
        d.Button1->Click();
    });
    EXPECT_EQ(hints(), 0);
    EXPECT_TRUE(route.FirstMark->Selected());
}

// The comment line, the blank line and a section that the dialog does not know are there because a
// rewritten file would most likely disturb them.
TEST_F(OptionsFixture, CancelAndCloseLeaveTheFileByteForByte) {
    const std::string file = kFull + "; a comment\r\n\r\n[Ports]\r\nCOM9=/dev/null\r\n";
    Start(file);
    // The first pass uses the Cancel button, the second closes the window; both must end with
    // Outcome 3. The file is compared with the text given to Start(), so starting the program must
    // not have altered it either.
    for (int how = 0; how < 2; ++how) {
        Options([how](TSetupFrm& d) {
            d.UpdInrvl->SetValue(40);
            d.Sound->SetChecked(false);
            d.AutoMode->SetChecked(false);
            d.DXTE->SetEditText("2.000");
            if (how == 0)
                d.Button2->Click();
            else
                d.Close();  // the window manager's close
        });
        EXPECT_EQ(setup->Outcome, 3);
        EXPECT_EQ(home->Read("KELVANE.INI"), file);
        EXPECT_EQ(navcore::ShowTime, 7);
        EXPECT_TRUE(navcore::WarningSound);
        EXPECT_TRUE(navcore::AutoScrollOn);
        EXPECT_EQ(navcore::DefaultXTE, 250);
    }
}

// Two pseudo-terminals stand for the receivers. COM5 leads to the same terminal as COM2, which
// does no harm because the test looks at the port number, not at data, in the COM5 part.
TEST_F(OptionsFixture, APortChangeClosesAndReopensTheOtherPortsStayOpen) {
    kvtest::Pty one, two;
    ASSERT_TRUE(one.Ok() && two.Ok());
    Start("[Program Setup]\r\nCom Port=1\r\n[Ports]\r\nCOM1=" + one.Slave() +
          "\r\nCOM2=" + two.Slave() + "\r\nCOM5=" + two.Slave() + "\r\n");
    ASSERT_EQ(plotter::ComState, 1);
    ASSERT_EQ(frm->GpsCom->Port(), serial::TPort::Com1);

    // Unchanged: the port stays open, what waits in it is not flushed.
    ASSERT_TRUE(one.Write(kRef));
    kvtest::Settle();
    Options([](TSetupFrm& d) { d.Button1->Click(); });
    EXPECT_EQ(frm->GpsCom->Port(), serial::TPort::Com1);
    frm->PollGPS();
    EXPECT_EQ(navcore::BoatData.Lat, 2887038) << "the sentence waiting in COM1 was read";

    // "Com 2": COM1 closed, "Com Port" 2 written, COM2 opened and read.
    Options([](TSetupFrm& d) {
        d.ComBox->SetItemIndex(2);
        d.Button1->Click();
    });
    EXPECT_EQ(frm->GpsCom->Port(), serial::TPort::Com2);
    EXPECT_EQ(plotter::ComState, 1);
    EXPECT_EQ(Ini("Program Setup", "Com Port"), "2");
    // Cleared because COM1 already delivered this same position. Without it, the old value could
    // pass for a new reading from COM2, and the check that COM1 is no longer read would fail.
    navcore::BoatData.Lat = 0;
    ASSERT_TRUE(one.Write(kRef));  // the old port is no longer read
    kvtest::Settle();
    frm->PollGPS();
    EXPECT_EQ(navcore::BoatData.Lat, 0);
    ASSERT_TRUE(two.Write(kRef));
    kvtest::Settle();
    frm->PollGPS();
    EXPECT_EQ(navcore::BoatData.Lat, 2887038);

    // A COM5 of the settings file shows no item and is kept by Save, its port left open.
    navcore::ComPort = 5;
    frm->CloseComPort();
    frm->OpenComPort(5);
    ASSERT_EQ(plotter::ComState, 1);
    int shown = 0;
    Options([&](TSetupFrm& d) {
        shown = d.ComBox->ItemIndex();
        d.Button1->Click();
    });
    EXPECT_EQ(shown, -1);
    EXPECT_EQ(navcore::ComPort, 5);
    EXPECT_EQ(frm->GpsCom->Port(), serial::TPort::Com5);
    EXPECT_EQ(Ini("Program Setup", "Com Port"), "5");
}

// A failed write differs from a refused field: the dialog's values were good, so they stay in
// force for the running program (Show Time 12), while the file keeps its old 5. The user is told
// once, with the path of the file.
TEST_F(OptionsFixture, AFailedWriteIsReportedAndTheSettingsStayInForce) {
    const std::string file = "[Program Setup]\r\nShow Time=5\r\n";
    Start(file);
    // The write is made to fail at the rename step; afterwards the old file must still be there
    // unchanged, not half written.
    platform::SetProfileWriteFault(platform::ProfileWriteStep::Rename);
    Options([](TSetupFrm& d) {
        d.UpdInrvl->SetValue(12);
        d.Button1->Click();
    });
    platform::SetProfileWriteFault(std::nullopt);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_NE(dialogs.asked[0].Text.find("could not be written"), std::string::npos);
    EXPECT_NE(dialogs.asked[0].Text.find(home->Path("KELVANE.INI")), std::string::npos)
        << dialogs.asked[0].Text;
    EXPECT_EQ(navcore::ShowTime, 12);
    EXPECT_EQ(home->Read("KELVANE.INI"), file);
}

TEST_F(OptionsFixture, AutomaticModeSwitchedWhileTheRouteEditorIsOn) {
    Start("[Program State]\r\nAuto Scroll=0\r\n");
    ASSERT_TRUE(frm->NAC->Visible());
    // With the editor on, Save may store the new mode but must not act on it. Mouse mode 3 and the
    // visible menus belong to the editor, and switching them off would take them away in the
    // middle of its work.
    frm->RouteEditing = true;
    plotter::MouseMode = 3;  // adding waypoints
    Options([](TSetupFrm& d) {
        d.AutoMode->SetChecked(true);
        d.Button1->Click();
    });
    EXPECT_TRUE(navcore::AutoScrollOn);
    EXPECT_EQ(plotter::MouseMode, 3) << "the editor keeps its mouse mode";
    EXPECT_TRUE(frm->NAC->Visible());
    // Leaving the editor brings the menus in line with the mode.
    frm->RouteEditing = false;
    // Applies the mode that Save could only store. The flag must be cleared first, since while it
    // is set the editor's mouse mode and menus are kept.
    frm->ApplyAutoMode();
    EXPECT_EQ(plotter::MouseMode, 0);
    EXPECT_EQ(frm->Olay->Cursor(), widgets::crDefault);
    for (auto* item : {frm->NAC, frm->N5, frm->Routing1, frm->N2})
        EXPECT_FALSE(item->Visible());
    // And back: manual mode without the editor takes effect at once.
    Options([](TSetupFrm& d) {
        d.AutoMode->SetChecked(false);
        d.Button1->Click();
    });
    // Manual mode is mouse mode 1 with cursor 100, automatic mode is mouse mode 0 with the default
    // cursor. The four menu items follow the mode together.
    EXPECT_EQ(plotter::MouseMode, 1);
    EXPECT_EQ(frm->Olay->Cursor(), 100);
    for (auto* item : {frm->NAC, frm->N5, frm->Routing1, frm->N2})
        EXPECT_TRUE(item->Visible());
}

}  // namespace

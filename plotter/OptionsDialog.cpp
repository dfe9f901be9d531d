/*
 * Lets the user edit the plotter's settings and puts the result into force. Each show refills the
 * controls from the navcore variables; Save reads all controls back into a TSetupValues and copies
 * it into those variables only if no field was refused. The handlers leave their result in
 * Outcome, which Parameters1Click reads after the modal loop to decide whether to write the
 * settings file, change the GPS port and refresh the main window. Distances are held in
 * thousandths of a nautical mile but edited in metres, so they pass through a rounding conversion
 * in both directions.
 */
#include "plotter/OptionsDialog.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Rounding.h"
#include "markers/WaypointDialog.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "navcore/Settings.h"
#include "platform/Files.h"
#include "plotter/Autopilot.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"
#include "widgets/Dialogs.h"

namespace plotter {

// Parameters1Click does nothing while this is null, so the command is harmless before the dialog
// exists.
TSetupFrm* SetupFrm = nullptr;

namespace {

constexpr int32_t kSetupHelp = 9000;

// Metres and thousandths of a nautical mile, through the 1852 metres of a nautical mile. The
// product is the 32-bit product the old program formed.
int32_t Product32(int32_t a, int32_t b) {
    // Multiplied as unsigned because signed overflow is undefined; a product that is too large
    // wraps instead. With the factor 1852 the largest value that still fits is 1159548; 2000000
    // would give 3704000000, which wraps to -590967296.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

widgets::TLabel* Label(QWidget* parent, const char* caption, int32_t left, int32_t top) {
    auto* l = new widgets::TLabel(parent);
    l->SetCaption(caption);
    l->SetLeft(left);
    l->SetTop(top);
    return l;
}

// The range set here has a second use: ReadFields checks typed numbers against it and quotes both
// bounds in its message, so a limit is changed in this one call.
widgets::TSpinEdit* Spin(QWidget* parent, const char* name, int32_t left, int32_t top,
                         int32_t minValue, int32_t maxValue) {
    auto* s = new widgets::TSpinEdit(parent);
    s->setObjectName(name);
    s->SetBounds(left, top, 70, 22);
    s->SetRange(minValue, maxValue);
    return s;
}

widgets::TCheckBox* Check(QWidget* parent, const char* name, const char* caption, int32_t left,
                          int32_t top, int32_t width = 180) {
    auto* c = new widgets::TCheckBox(parent);
    c->setObjectName(name);
    c->SetCaption(caption);
    c->SetBounds(left, top, width, 20);
    return c;
}

widgets::TGroupBox* Group(QWidget* parent, const char* caption, int32_t left, int32_t top,
                          int32_t width, int32_t height) {
    auto* g = new widgets::TGroupBox(parent);
    g->SetCaption(caption);
    g->SetBounds(left, top, width, height);
    return g;
}

}  // namespace

// 100 thousandths give 185200 / 1000 = 185.2, shown as 185 m.
int32_t ThouToMetres(int32_t thou) {
    return base::Round(static_cast<long double>(Product32(thou, 1852)) / 1000.0L);
}

// 185 m give 185000 / 1852 = 99.89, stored as 100. One thousandth is 1.852 m, coarser than a
// metre, so a typed value can come back slightly different: 5 m is stored as 3 and shown as 6 the
// next time, while 50 m is stored as 27 and shown as 50 again.
int32_t MetresToThou(int32_t metres) {
    return base::Round(static_cast<long double>(Product32(metres, 1000)) / 1852.0L);
}

TSetupFrm::TSetupFrm(QWidget* owner) : widgets::TForm(owner) {
    SetCaption("Kelvane Setup");
    SetHelpContext(kSetupHelp);
    SetBorderStyle(widgets::bsDialog);
    SetPosition(widgets::poScreenCenter);
    SetClientWidth(457);
    SetClientHeight(281);
    // Comes before the handlers are attached, because FormCreate and FormLoad write straight into
    // the controls made here.
    BuildControls();
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormLoad(s); };
}

// Several lists below are stored by position: the item index is the value of the setting.
// Reordering or inserting items would change the meaning of settings already saved.
void TSetupFrm::BuildControls() {
    using namespace widgets;
    TabbedNotebook1 = new TTabbedNotebook(this);
    TabbedNotebook1->SetBounds(0, 0, 457, 240);
    // These captions are also keys: Page() looks them up here, and ReadFields passes the same
    // strings to select the page of a refused field. Rename a page in all of these places
    // together.
    TabbedNotebook1->SetPages({"Display", "Route", "Comm", "Logg + Trace", "Warnings"});

    // --- Display
    TPanel* p = TabbedNotebook1->Page("Display");
    TGroupBox* boat = Group(p, "Boat", 8, 6, 200, 196);
    Label(boat, "Update Interval", 10, 26);
    UpdInrvl = Spin(boat, "UpdInrvl", 100, 22, navcore::kShowTimeMin, navcore::kShowTimeMax);
    Label(boat, "s", 176, 26);
    RingOn = Check(boat, "RingOn", "Naut.Mile Ring", 10, 54);
    AheadOn = Check(boat, "AheadOn", "Look Ahead", 10, 78);
    Label(boat, "Color", 10, 110);
    BColor = new TColorGrid(boat);
    BColor->setObjectName("BColor");
    BColor->SetBounds(10, 128, 176, 44);
    MDClick = new TRadioGroup(p);
    MDClick->setObjectName("MDClick");
    MDClick->SetCaption("Mouse Doubleclick");
    MDClick->SetBounds(218, 6, 226, 78);
    // The index becomes DoubleClickAction, which UtilDblClick tests: 0 starts a single
    // measurement, 1 looks for the best chart.
    MDClick->SetItems({"Measure from cursor", "Find best map"});
    TGroupBox* show = Group(p, "Show", 218, 92, 226, 80);
    DashOn = Check(show, "DashOn", "Dashboard", 10, 22);
    AutoMode = Check(show, "AutoMode", "Automatic", 10, 48);

    // --- Route
    p = TabbedNotebook1->Page("Route");
    TGroupBox* next = Group(p, "Next Waypoint", 8, 6, 200, 92);
    Label(next, "Pre-Load", 10, 28);
    RtePreTime = Spin(next, "RtePreTime", 100, 24, 5, 500);
    Label(next, "s", 176, 28);
    Label(next, "Force Load", 10, 60);
    RteForce = Spin(next, "RteForce", 100, 56, 5, 500);
    Label(next, "m", 176, 60);
    RteBox = Check(p, "RteBox", "Show Waypoint Info.Box", 16, 110, 190);
    TGroupBox* defaults = Group(p, "Route Defaults", 218, 6, 226, 92);
    Label(defaults, "Speed", 10, 28);
    DSPD = new TMaskEdit(defaults);
    DSPD->setObjectName("DSPD");
    // The 0 in the second part keeps the decimal point out of Text: "05.5" on screen reads as
    // "055", which is 55 tenths of a knot.
    DSPD->SetEditMask("00.0;0;_");
    DSPD->SetBounds(100, 24, 60, 22);
    Label(defaults, "kt", 166, 28);
    Label(defaults, "XTE-max", 10, 60);
    DXTE = new TMaskEdit(defaults);
    DXTE->setObjectName("DXTE");
    DXTE->SetEditMask("0.000;0;_");
    DXTE->SetBounds(100, 56, 60, 22);
    Label(defaults, "nm", 166, 60);

    // --- Comm
    p = TabbedNotebook1->Page("Comm");
    TGroupBox* gps = Group(p, "GPS Connection", 8, 6, 180, 64);
    Label(gps, "PC Port", 10, 30);
    ComBox = new TComboBox(gps);
    ComBox->setObjectName("ComBox");
    ComBox->SetBounds(70, 26, 96, 22);
    // The index is the port number itself, with 0 for no port.
    ComBox->SetItems({"No Port", "Com 1", "Com 2", "Com 3", "Com 4"});
    TGroupBox* pilot = Group(p, "Autopilot", 196, 6, 248, 160);
    Label(pilot, "NMEA Output", 10, 28);
    AP_TYPE = new TComboBox(pilot);
    AP_TYPE->setObjectName("AP_TYPE");
    AP_TYPE->SetBounds(120, 24, 96, 22);
    // The index is stored as AutoPMsg, so 0 is no output, 1 is APA and 2 is APB.
    AP_TYPE->SetItems({"None", "1.5 APA", "2.0 APB"});
    Label(pilot, "Update Interval", 10, 60);
    AP_INTER = Spin(pilot, "AP_INTER", 120, 56, 0, navcore::kAutoPUpdMax);
    Label(pilot, "s", 196, 60);
    Label(pilot, "XTE Ampl. factor", 10, 92);
    AP_XTEAMP = Spin(pilot, "AP_XTEAMP", 120, 88, 5, 500);
    Label(pilot, "%", 196, 92);
    Label(pilot, "NMEA Id", 10, 124);
    NMEA_ID = new TMaskEdit(pilot);
    NMEA_ID->setObjectName("NMEA_ID");
    NMEA_ID->SetEditMask(">LL;1;_");
    NMEA_ID->SetBounds(120, 120, 40, 22);

    // --- Logg + Trace
    p = TabbedNotebook1->Page("Logg + Trace");
    TGroupBox* trace = Group(p, "Trace Interval", 8, 6, 260, 128);
    Label(trace, "Min. Time", 10, 28);
    TraceT = Spin(trace, "TraceT", 120, 24, navcore::kTraceTimeMin, navcore::kTraceTimeMax);
    Label(trace, "s", 196, 28);
    Label(trace, "Min. Distance", 10, 60);
    TraceD = Spin(trace, "TraceD", 120, 56, 0, 100000);
    Label(trace, "m", 196, 60);
    Label(trace, "Compass Chg.", 10, 92);
    TraceC = Spin(trace, "TraceC", 120, 88, 1, 30);
    Label(trace, "\xB0", 196, 92);

    // --- Warnings
    p = TabbedNotebook1->Page("Warnings");
    TGroupBox* warn = Group(p, "Sound warning", 8, 6, 200, 60);
    Sound = Check(warn, "Sound", "Sound On", 10, 26);

    Button1 = new TButton(this);
    Button1->setObjectName("Button1");
    Button1->SetCaption("Save");
    Button1->SetBounds(280, 248, 80, 26);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = new TButton(this);
    Button2->setObjectName("Button2");
    Button2->SetCaption("Cancel");
    Button2->SetCancel(true);
    Button2->SetBounds(368, 248, 80, 26);
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
}

// Gives the grid the saved colour as soon as the form is made; SILoad sets it again with the other
// controls.
void TSetupFrm::FormCreate(TObject*) {
    BColor->SetForegroundIndex(navcore::BoatColor);
}

// The one dialog object is used again for each opening. Refilling it on show discards whatever was
// typed before a Cancel.
void TSetupFrm::FormLoad(TObject*) {
    SILoad();
}

void TSetupFrm::SILoad() {
    using namespace navcore;
    // The list ends at 4, so a higher port is shown as no selection. A setting of 7 gives index
    // -1, and ReadFields then hands back 7 unchanged.
    ComBox->SetItemIndex(ComPort >= 0 && ComPort <= 4 ? ComPort : -1);
    UpdInrvl->SetValue(ShowTime);
    RingOn->SetChecked(ShowRings);
    DashOn->SetChecked(ShowDashboard);
    AheadOn->SetChecked(AutoOffset);
    RtePreTime->SetValue(RoutePreload);
    RteForce->SetValue(ThouToMetres(RouteForce));
    NMEA_ID->SetText(PilotTalker(UnitId.str()));  // the talker in force
    // A message type beyond the three listed ones is shown as no selection rather than as a wrong
    // entry.
    AP_TYPE->SetItemIndex(AutoPMsg <= 2 ? AutoPMsg : -1);
    AP_INTER->SetValue(AutoPUpd);
    AP_XTEAMP->SetValue(AutoPXTEAmp);
    TraceT->SetValue(TraceTime);
    TraceD->SetValue(ThouToMetres(TraceDistance));
    // Kept in radians but edited in whole degrees: 0.1745 is shown as 10.
    TraceC->SetValue(base::Round(RadToDeg(TraceCompDev)));
    RteBox->SetChecked(RouteInfobox);
    Sound->SetChecked(WarningSound);
    BColor->SetForegroundIndex(BoatColor);
    // Anything above 1 is shown as the second choice, and anything below 0 selects neither.
    MDClick->SetItemIndex(std::clamp<int32_t>(DoubleClickAction, -1, 1));
    AutoMode->SetChecked(AutoScrollOn);
    // Held to what the fields hold, as the waypoint dialog shows them: tenths of a knot from 00.0
    // to 99.9, thousandths of a nautical mile from 0.000 to 9.999.
    DSPD->SetText(markers::WaypointSpeedText(DefaultSpeed));
    DXTE->SetText(markers::WaypointXteText(DefaultXTE));
}

// Values gather in a local struct, and the first refused field ends the read with an exception, so
// one Save reports one problem. The two route defaults are checked last, after the fields of all
// the pages.
TSetupValues TSetupFrm::ReadFields() {
    TSetupValues v;
    // The page is brought to the front before the focus is set, since a field on a hidden page
    // could not show it. This always throws, and the code after each call relies on that: it goes
    // on as if the value were good.
    auto fail = [this](QWidget* field, const std::string& page, const std::string& text) {
        TabbedNotebook1->SetPageIndex(TabbedNotebook1->indexOf(TabbedNotebook1->Page(page)));
        field->setFocus();
        throw base::EConvertError(text);
    };
    // A number typed beyond a spin field's range is refused, never read as the nearest bound; a
    // text that is no whole number reads as the least value, as a spin edit reads it.
    auto whole = [&fail](widgets::TSpinEdit* field, const std::string& page,
                         const std::string& name, const std::string& unit) {
        int32_t v = 0;
        // Tests the typed text, not Value(), because Value() is already held within the range.
        // Typing 700 as the Force Load parses and exceeds 500, so it is refused; "abc" does not
        // parse and goes on to Value(). The v here is the typed number and hides the struct of the
        // same name.
        if (base::TryStrToInt(field->Text(), v) && (v < field->MinValue() || v > field->MaxValue()))
            fail(field, page,
                 name + ": \"" + field->Text() + "\" is not allowed; type " + unit + " from " +
                     std::to_string(field->MinValue()) + " to " +
                     std::to_string(field->MaxValue()) + ".");
        return field->Value();
    };
    // Without a choice the port stays as it is (a COM5 to COM9 of the settings file, say).
    v.ComPort =
        ComBox->ItemIndex() >= 0 ? static_cast<int16_t>(ComBox->ItemIndex()) : navcore::ComPort;
    v.ShowTime =
        static_cast<int16_t>(whole(UpdInrvl, "Display", "Boat, Update Interval", "seconds"));
    v.ShowRings = RingOn->Checked();
    v.ShowDashboard = DashOn->Checked();
    v.AutoOffset = AheadOn->Checked();
    v.RoutePreload =
        static_cast<int16_t>(whole(RtePreTime, "Route", "Next Waypoint, Pre-Load", "seconds"));
    // 500 m become 500000 / 1852 = 269.98, stored as 270.
    v.RouteForce = MetresToThou(whole(RteForce, "Route", "Next Waypoint, Force Load", "metres"));
    // The check uses Text, while the message quotes EditText, the field as the user sees it on
    // screen.
    if (!IsPilotTalker(NMEA_ID->Text()))
        fail(NMEA_ID, "Comm",
             "Autopilot, NMEA Id: \"" + NMEA_ID->EditText() +
                 "\" is not two capital letters; type the talker, GP for a GPS.");
    v.UnitId = NMEA_ID->Text();
    v.AutoPMsg = static_cast<uint16_t>(AP_TYPE->ItemIndex());
    v.AutoPUpd =
        static_cast<uint16_t>(whole(AP_INTER, "Comm", "Autopilot, Update Interval", "seconds"));
    v.AutoPXTEAmp =
        static_cast<uint16_t>(whole(AP_XTEAMP, "Comm", "Autopilot, XTE Ampl. factor", "percent"));
    v.TraceTime = static_cast<uint16_t>(
        whole(TraceT, "Logg + Trace", "Trace Interval, Min. Time", "seconds"));
    v.TraceDistance =
        MetresToThou(whole(TraceD, "Logg + Trace", "Trace Interval, Min. Distance", "metres"));
    // Whole degrees back to radians, the reverse of the rounding in SILoad: 10 becomes 0.1745.
    v.TraceCompDev =
        navcore::DegToRad(whole(TraceC, "Logg + Trace", "Trace Interval, Compass Chg.", "degrees"));
    v.RouteInfobox = RteBox->Checked();
    v.WarningSound = Sound->Checked();
    v.BoatColor = static_cast<int16_t>(BColor->ForegroundIndex());
    v.DoubleClickAction = static_cast<int16_t>(MDClick->ItemIndex());
    v.AutoScrollOn = AutoMode->Checked();

    int32_t tenths = 0;
    // A half-filled mask is refused first, so that missing digits are not read as a smaller
    // number. Text then holds three digits without the point.
    if (!DSPD->IsComplete() || !base::TryStrToInt(DSPD->Text(), tenths) || tenths < 0)
        fail(DSPD, "Route",
             "Route Defaults, Speed: \"" + DSPD->EditText() +
                 "\" is not a speed; type knots from 00.0 to 99.9.");
    // The digits "055" give 55, hence 5.5 kt.
    v.DefaultSpeed = static_cast<long double>(tenths) / 10.0L;
    int32_t xte = 0;
    if (!DXTE->IsComplete() || !base::TryStrToInt(DXTE->Text(), xte) || xte < 0)
        fail(DXTE, "Route",
             "Route Defaults, XTE-max: \"" + DXTE->EditText() +
                 "\" is not a distance; type nautical miles from 0.000 to 9.999.");
    // Needs no scaling, as the setting has the unit of the last digit: 0.250 on screen is "0250",
    // stored as 250 thousandths.
    v.DefaultXTE = xte;
    return v;
}

void TSetupFrm::SISave() {
    // Has to stay ahead of the first assignment: when it throws, every setting below still has its
    // old value. A new setting therefore needs its conversion in ReadFields and only a plain copy
    // here.
    const TSetupValues v = ReadFields();
    using namespace navcore;
    // The bare names on the left are navcore's variables. A dialog member given one of these names
    // would hide the variable and take the value instead.
    ComPort = v.ComPort;
    ShowTime = v.ShowTime;
    ShowRings = v.ShowRings;
    ShowDashboard = v.ShowDashboard;
    AutoOffset = v.AutoOffset;
    RoutePreload = v.RoutePreload;
    RouteForce = v.RouteForce;
    UnitId = v.UnitId;
    AutoPMsg = v.AutoPMsg;
    AutoPUpd = v.AutoPUpd;
    AutoPXTEAmp = v.AutoPXTEAmp;
    TraceTime = v.TraceTime;
    TraceDistance = v.TraceDistance;
    TraceCompDev = v.TraceCompDev;
    RouteInfobox = v.RouteInfobox;
    WarningSound = v.WarningSound;
    BoatColor = v.BoatColor;
    DoubleClickAction = v.DoubleClickAction;
    AutoScrollOn = v.AutoScrollOn;
    DefaultSpeed = v.DefaultSpeed;
    DefaultXTE = v.DefaultXTE;
}

// Only a conversion error is handled here; any other exception passes on to the caller.
void TSetupFrm::Button1Click(TObject*) {
    try {
        SISave();
    } catch (const base::EConvertError& e) {
        // Nothing was taken: the dialog stays open on the field, its outcome still Cancel.
        widgets::MessageBox(e.what(), "Kelvane", widgets::MB_OK | widgets::MB_ICONERROR);
        return;
    }
    // Set only once the settings are taken, and before the dialog closes, because Parameters1Click
    // goes by this value and not by the modal result.
    Outcome = 1;
    // A modal result ends ShowModal; a dialog shown without it has to be closed directly.
    if (Modal())
        SetModalResult(widgets::mrOk);
    else
        Close();
}

// No setting has to be restored, since typing changes only the controls and SISave has not run.
void TSetupFrm::Button2Click(TObject*) {
    Outcome = 3;
    if (Modal())
        SetModalResult(widgets::mrCancel);
    else
        Close();
}

// --- The main window's command -----------------------------------------------------------------

void TFrm::ApplyAutoMode() {
    // Brings mouse mode, cursor and menu entries in line with the setting. It runs after the
    // options are saved and when the route editor is left, so the three never have to be set one
    // by one there.
    const bool automatic = navcore::AutoScrollOn;
    // In mode 0 a left drag draws the measuring line; in mode 1 it moves the chart.
    MouseMode = automatic ? 0 : 1;
    Olay->SetCursor(automatic ? widgets::crDefault : widgets::TCursor{100});
    NAC->SetVisible(!automatic);
    N5->SetVisible(!automatic);
    Routing1->SetVisible(!automatic);
    N2->SetVisible(!automatic);
}

// Everything after the Outcome test works from the navcore variables that Save has already
// changed.
void TFrm::Parameters1Click(TObject*) {
    if (SetupFrm == nullptr) return;
    SetupFrm->Outcome = 3;  // a close by the window manager is a Cancel
    SetupFrm->ShowModal();
    if (SetupFrm->Outcome != 1) return;

    // Compares the new setting with the port GpsCom carries, so an unchanged port keeps its
    // connection while other settings are saved.
    const bool portChanged = navcore::ComPort != static_cast<int16_t>(GpsCom->Port());
    if (portChanged) CloseComPort();
    // Every key in one rewrite of the file, the port among them, before the port is opened.
    if (!navcore::SaveSettings()) {
        // The full path goes into the message, so the user can see which file could not be
        // written.
        const std::string path =
            std::filesystem::path(platform::ResolvePath(navcore::IniFileName)).lexically_normal();
        widgets::MessageBox("The settings could not be written to " + path +
                                ".\nThey are in force until the program ends.",
                            "Kelvane", widgets::MB_OK | widgets::MB_ICONWARNING);
    }
    // Reached even when the file could not be written: the new port is in the variable and applies
    // to this run.
    if (portChanged) OpenComPort(static_cast<uint8_t>(navcore::ComPort & 0xFF));
    DashShowUpdate();
    // While the route editor is on, the editor brings the menus in line when it is left.
    if (!RouteEditing) ApplyAutoMode();
    AScrollClick(nullptr);
    // BoatColor holds only an index into the grid, while the pen needs the colour itself, so it is
    // taken from the control.
    BoatC->Pen().SetColor(SetupFrm->BColor->ForegroundColor());
    // A changed "Show Waypoint Info.Box" at once; outside route mode the hints are off anyway,
    // and the editor's selection is left alone.
    if (RouteControl && RouteControl->Navigating)
        RouteControl->ShowInfoHints(navcore::RouteInfobox);
    // Comes last, so that the repaint finds the new colour and modes in place.
    Img->Invalidate();
}

}  // namespace plotter

/*
 * Builds the main window, ties its menus and controls to their handlers and carries the program
 * from start-up to shutdown. The constructor makes the serial component, the menus, the controls
 * and a timer that is still off; FormCreate then loads the settings, restores the last position,
 * opens the port and starts the timer as its last step. From there each tick runs the inherited
 * PollGPS, which reads the port through the adapter set here while ComState is 1 and reports back
 * through UpdateError and SetStatusColor. FormDestroy and EndBySignal both end in
 * SaveStateAndStop, which stops the timer, the trace and the port and writes the state once.
 */
#include "plotter/MainWindow.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/Convert.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "navcore/Settings.h"
#include "navcore/SkippedText.h"
#include "platform/Comm.h"
#include "platform/Files.h"
#include "plotter/AboutBox.h"
#include "widgets/Cursors.h"
#include "widgets/Dialogs.h"
#include "widgets/HelpViewer.h"

namespace plotter {

TFrm* Frm = nullptr;
// This pointer and Routes are null until FormCreate points them at its static objects;
// ShowSkippedRoutes tests Routes for that reason.
navcore::TWorldConvert* WorldConvert = nullptr;
navcore::TRoutes* Routes = nullptr;

namespace {

// Also the lowest help context let through: AOHelp turns a request for a smaller number into this
// one.
constexpr int32_t kMainHelp = 1000;
constexpr const char* kProgramState = "Program State";
constexpr const char* kProgramSetup = "Program Setup";
// One warning box for the entries of a register that were left out at loading.
void ShowSkipped(const std::string& text) {
    // An empty text means that no entry was left out, so no box appears.
    if (text.empty()) return;
    widgets::MessageBox(text, "Kelvane", widgets::MB_OK | widgets::MB_ICONWARNING);
}

// "<lon>;<lat>": two decimal integers, longitude first. False, values untouched, for any other
// text.
bool ParseLastPosition(const std::string& text, int32_t& lon, int32_t& lat) {
    // Both numbers are read into locals first, so a bad latitude after a good longitude leaves the
    // caller's values as they were. "-300;1200" gives lon -300 and lat 1200.
    const std::size_t semi = text.find(';');
    if (semi == std::string::npos) return false;
    int32_t a = 0;
    int32_t b = 0;
    if (!base::TryStrToInt(std::string_view(text).substr(0, semi), a)) return false;
    // At most 20 characters are taken, enough for a 32-bit integer with its sign (11). With ";" as
    // the last character, semi + 1 equals the length, which substr accepts: it yields an empty
    // text rather than an exception.
    if (!base::TryStrToInt(std::string_view(text).substr(semi + 1, 20), b)) return false;
    lon = a;
    lat = b;
    return true;
}

}  // namespace

TFrm::TFrm(QWidget* owner) : widgets::TForm(owner) {
    GpsCom = std::make_unique<serial::TVosk>();
    GpsCom->SetBaudRate(serial::TBaudRate::br4800);
    GpsCom->Loaded();  // a component of the form: setting Port opens it from here on
    // Both adapters refer to the one GpsCom, so it has to exist before them. This gpsPort_ owns
    // the adapter; SetGpsPort hands its plain pointer to the base class, whose private member of
    // the same name is the one PollGPS reads.
    gpsPort_ = std::make_unique<TVoskPort>(*GpsCom);
    SetGpsPort(gpsPort_.get());
    pilotPort_ = std::make_unique<TVoskPilotPort>(*GpsCom);

    SetFormStyle(widgets::fsMDIForm);
    SetPosition(widgets::poDefault);
    SetHelpContext(kMainHelp);
    SetCaption("Kelvane");

    // The menus come first: BuildControls hands NormalPopup to the chart controls, and SUPopup is
    // set on the window just after.
    BuildMenus();
    BuildControls();
    SetPopupMenu(SUPopup);

    ComTimer = new widgets::TTimer(this);
    // Stays off until the end of FormCreate, so that no tick meets a window without its trace,
    // route or port.
    ComTimer->SetEnabled(false);
    // One tick a second: kFixTimeout counts ticks, and DeadReckoningStep passes the same 5 to
    // RunDistance. With another interval the distance run would no longer fit the time that has
    // passed.
    ComTimer->SetInterval(1000);
    ComTimer->OnTimer = [this](TObject*) { PollGPS(); };

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnCloseQuery = [this](TObject* s, bool& can) { FormCloseQuery(s, can); };
    OnClose = [this](TObject* s, widgets::TCloseAction& a) { FormClose(s, a); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
}

namespace {

// The chart area lays itself out in what the info line and the dashboard leave of the window and
// passes the mouse beside the chart on to the window (its menu shows there).
class TChartArea : public widgets::TControlOf<QWidget> {
  public:
    using TControlOf::TControlOf;

  protected:
    // Qt offers an ignored mouse event to the parent widget, here the main window. Accepting it
    // would end it in the chart area.
    void mousePressEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->ignore(); }
    void contextMenuEvent(QContextMenuEvent* e) override { e->ignore(); }
};

}  // namespace

TFrm::~TFrm() {
    // Members are destroyed before base classes, and TGpsPoll keeps a plain pointer to the adapter
    // that this class owns. Stopping the timer and clearing that pointer leaves the base nothing
    // that points to a destroyed object.
    if (ComTimer != nullptr) ComTimer->SetEnabled(false);
    SetGpsPort(nullptr);
}

void TFrm::BuildControls() {
    using namespace widgets;
    // Gives Map, Img and Olay the same menu and the same five Util handlers, so a press is treated
    // alike whichever of them it hits. The parameter is auto because the three are of different
    // types; the sender is passed on for a handler that needs to tell them apart.
    auto mouse = [this](auto* c) {
        c->SetPopupMenu(NormalPopup);
        c->OnClick = [this](TObject* s) { UtilClick(s); };
        c->OnDblClick = [this](TObject* s) { UtilDblClick(s); };
        c->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
            UtilMouseDown(s, b, sh, x, y);
        };
        c->OnMouseMove = [this](TObject* s, TShiftState sh, int32_t x, int32_t y) {
            UtilMouseMove(s, sh, x, y);
        };
        c->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
            UtilMouseUp(s, b, sh, x, y);
        };
    };

    ChartArea = new TChartArea(this);
    ChartArea->setObjectName("ChartArea");
    ChartArea->SetAlign(alClient);

    Map = new TPanel(ChartArea);
    Map->setObjectName("Map");
    Map->SetBevelOuter(bvNone);
    Map->SetHelpContext(kMainHelp);
    mouse(Map);
    // While Map is hidden the mouse reaches the chart area behind it and from there the window, so
    // SUPopup is the menu offered; once it is visible, its own NormalPopup takes over.
    Map->SetVisible(false);

    // Qt stacks later children above earlier ones, so the order in which Img, BoatC, Olay,
    // BoatOlay and DestMarker are made is also their order from bottom to top. Making Olay before
    // Img would put the chart over the route.
    Img = new TImage(Map);
    Img->setObjectName("Img");
    Img->SetAutoSize(true);
    Img->SetCursor(crHourGlass);
    mouse(Img);

    BoatC = new TShape(Map);
    BoatC->setObjectName("BoatC");
    BoatC->SetShape(stCircle);
    BoatC->SetBounds(0, 0, 20, 20);
    BoatC->Brush().SetStyle(bsClear);
    BoatC->Pen().SetColor(clFuchsia);
    BoatC->Pen().SetWidth(4);
    BoatC->SetVisible(false);

    Olay = new TPaintBox(Map);
    Olay->setObjectName("Olay");
    Olay->SetCursor(crCross);
    mouse(Olay);
    Olay->OnPaint = [this](TObject* s) { OlayPaint(s); };
    // A long route's legs are kept in the chart's copy: a fix repaints them from there.
    Img->KeepOverlay(Olay);

    BoatOlay = new TPaintBox(Map);
    BoatOlay->setObjectName("BoatOlay");
    BoatOlay->setAttribute(Qt::WA_TransparentForMouseEvents);  // the overlay takes the mouse
    BoatOlay->OnPaint = [this](TObject* s) { BoatOlayPaint(s); };

    DestMarker = new TShape(Map);
    DestMarker->setObjectName("DestMarker");
    DestMarker->SetShape(stSquare);
    DestMarker->SetBounds(0, 0, 16, 16);
    DestMarker->Brush().SetStyle(bsClear);
    DestMarker->Pen().SetColor(clPurple);
    DestMarker->SetVisible(false);
    // The two symbols let the mouse through to the chart: a press on the boat or the mark
    // measures from it like a press beside it.
    BoatC->setAttribute(Qt::WA_TransparentForMouseEvents);
    DestMarker->setAttribute(Qt::WA_TransparentForMouseEvents);

    InfoList = new TPanel(this);
    InfoList->setObjectName("InfoList");
    InfoList->SetAlign(alBottom);
    InfoList->SetHeight(15);
    InfoList->Font().SetColor(clRed);

    ILErrorMsg = new TLabel(InfoList);
    ILErrorMsg->setObjectName("ILErrorMsg");
    ILErrorMsg->SetBounds(2, 1, 30, 13);
    ILErrorMsg->Font().SetColor(clRed);
    // Starts out as ShowError("DR") would leave it, since no line has arrived yet. The first
    // complete line changes it to "GPS" in black, together with the caption of DBGPSB.
    ILErrorMsg->SetCaption("DR");

    Button2 = new TButton(InfoList);
    Button2->setObjectName("Button2");
    Button2->SetBounds(40, 0, 20, 15);
    Button2->SetCaption("?");
    Button2->SetHelpContext(kMainHelp);
    Button2->OnClick = [this](TObject* s) { Button1Click(s); };

    ILRTEB = new TPanel(InfoList);
    ILRTEB->setObjectName("ILRTEB");
    ILRTEB->SetBevelOuter(bvNone);
    ILRTEB->SetAlign(alRight);
    ILRTEB->SetWidth(260);
    ILRTEB->SetVisible(false);

    DashBoard = new TPanel(this);
    DashBoard->setObjectName("DashBoard");
    DashBoard->SetAlign(alRight);
    DashBoard->SetWidth(111);  // at least; BuildDashboard widens it to its widest texts
    DashBoard->OnDblClick = [this](TObject* s) { DashBoardDblClick(s); };
    DashBoard->SetVisible(false);

    DBGPSB = new TGroupBox(DashBoard);
    DBGPSB->setObjectName("DBGPSB");
    // The boxes stand one below the other with gaps of 2: 2 + 120 + 2 = 124, 124 + 150 + 2 = 276,
    // 276 + 80 + 2 = 358. A change of one height moves the tops of all that follow. The width 107
    // with 2 on either side makes the 111 of the dashboard.
    DBGPSB->SetBounds(2, 2, 107, 120);
    DBGPSB->SetCaption("DR");
    DBGPSB->Font().SetColor(clRed);
    DBGPSB->OnDblClick = [this](TObject* s) { NFBClick(s); };

    DBRTEB = new TGroupBox(DashBoard);
    DBRTEB->setObjectName("DBRTEB");
    DBRTEB->SetBounds(2, 124, 107, 150);
    DBRTEB->SetCaption("Route");
    DBRTEB->OnDblClick = [this](TObject* s) { DashBoardDblClick(s); };

    GroupBox2 = new TGroupBox(DashBoard);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->SetBounds(2, 276, 107, 80);
    GroupBox2->SetCaption("Mark/Cursor");

    StatBox = new TGroupBox(DashBoard);
    StatBox->setObjectName("StatBox");
    StatBox->SetBounds(2, 358, 107, 40);
    StatBox->SetCaption("Status");
    // Makes one label of the status box. At a width of 32 and a step of 34 the three stand at 4,
    // 38 and 72 and end at 104, inside the box's 107.
    auto light = [this](const char* name, int32_t left, TNotifyEvent dbl) {
        auto* l = new TLabel(StatBox);
        l->setObjectName(name);
        l->SetBounds(left, 18, 32, 14);
        l->OnDblClick = std::move(dbl);
        return l;
    };
    // A double click on a light runs the handler of the matching menu entry (AutoLoad1,
    // TraceStart1, AutoPilot1), so both ways of switching stay in step.
    DBI_AUTO = light("DBI_AUTO", 4, [this](TObject* s) { AScrollClick(s); });
    DBI_TRACE = light("DBI_TRACE", 38, [this](TObject* s) { TraceStart1Click(s); });
    DBI_PILOT = light("DBI_PILOT", 72, [this](TObject* s) { AutoPilot1Click(s); });

    Button1 = new TButton(DashBoard);
    Button1->setObjectName("Button1");
    Button1->SetBounds(40, 402, 30, 20);
    Button1->SetCaption("?");
    Button1->SetHint("Help");
    Button1->SetHelpContext(kMainHelp);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    BuildDashboard();
}

void TFrm::BuildMenus() {
    using widgets::TMenuItem;
    using widgets::TNotifyEvent;
    // Wraps a member function as a menu event bound to this window. Several entries share one
    // handler, so a change to a handler shows in each menu that names it.
    auto on = [this](void (TFrm::*handler)(TObject*)) -> TNotifyEvent {
        return [this, handler](TObject* s) { (this->*handler)(s); };
    };

    NormalPopup = new widgets::TPopupMenu(this);
    NormalPopup->SetHelpContext(kMainHelp);
    NormalPopup->OnPopup = on(&TFrm::NormalPopupPopup);
    NAC = NormalPopup->Add("&Charts");
    FindBoat1 = NAC->Add("&Find Boat", on(&TFrm::NFBClick));
    FindBest1 = NAC->Add("&Best Chart", on(&TFrm::FindBestMap1Click));
    OnPosition1 = NAC->Add("&On Position", on(&TFrm::PoslistAvail));
    AllCharts2 = NAC->Add("List &All", on(&TFrm::AllChartsAvail));
    N8 = NAC->Add("-");
    Print3 = NAC->Add("&Print");  // nothing to print: the entry does nothing
    // ReadInits hides this separator together with NAC when auto scroll is on; hiding NAC alone
    // would leave a line at the top of the menu.
    N5 = NormalPopup->Add("-");
    Routes1 = NormalPopup->Add("&Routes");
    Routes1->SetHelpContext(20000);
    LoadRoute2 = Routes1->Add("&Open Route", on(&TFrm::LoadRoute1Click));
    LoadRoute2->SetHelpContext(7000);
    Reverse1 = Routes1->Add("&Reverse Route", on(&TFrm::ReverseRoute1Click));
    Reverse1->SetHelpContext(7000);
    N7 = Routes1->Add("-");
    ActivateRoute1 = Routes1->Add("&Activate Route", on(&TFrm::RteActiveClick));
    AutoPilot1 = Routes1->Add("Auto&Pilot On", on(&TFrm::AutoPilot1Click));
    N2 = Routes1->Add("-");
    Routing1 = Routes1->Add("Route &Editor", on(&TFrm::RouteOnClick));
    Markers1 = NormalPopup->Add("&Marks");
    SetMark1 = Markers1->Add("&Set Marker", on(&TFrm::SetMark1Click));
    ClearMark1 = Markers1->Add("&Clear Marker", on(&TFrm::ClearMark1Click));
    N1 = Markers1->Add("-");
    // FormCreate sets the check mark from ShowTrace once the settings are loaded.
    TraceStart1 = Markers1->Add("&Trace Boat", on(&TFrm::TraceStart1Click));
    OldTrace1 = Markers1->Add("&Old Trace", on(&TFrm::OldTrace1Click));
    ZoomIn1 = NormalPopup->Add("&Zoom");
    Normal1 = ZoomIn1->Add("&Normal", on(&TFrm::ZoomNormal1Click));
    In1 = ZoomIn1->Add("&In", on(&TFrm::ZoomIn1Click));
    Out1 = ZoomIn1->Add("&Out", on(&TFrm::ZoomOut1Click));
    Setup1 = NormalPopup->Add("&Tools");
    Parameters1 = Setup1->Add("&Options...", on(&TFrm::Parameters1Click));
    DRUpdate = Setup1->Add("DR &Update", on(&TFrm::DRUpdateClick));
    Refresh2 = Setup1->Add("&Refresh", on(&TFrm::Refresh1Click));
    About1 = Setup1->Add("&About...", on(&TFrm::About1Click));
    Quit3 = Setup1->Add("E&xit", on(&TFrm::Quit1Click));
    MANOVERBOARD1 = NormalPopup->Add("&MARK MOB", on(&TFrm::MANOVERBOARD1Click));
    MANOVERBOARD1->SetHint("Man Overboard");

    SUPopup = new widgets::TPopupMenu(this);
    SUPopup->SetHelpContext(kMainHelp);
    // Runs NFBClick, like FindBoat1 in the chart menu and a double click on DBGPSB.
    BestMap1 = SUPopup->Add("&Find Boat", on(&TFrm::NFBClick));
    AutoLoad1 = SUPopup->Add("&Auto Load", on(&TFrm::AScrollClick));
    N3 = SUPopup->Add("-");
    AvailCharts = SUPopup->Add("Available &Charts", on(&TFrm::BoatListAvail));
    AllCharts1 = SUPopup->Add("&List All Charts", on(&TFrm::AllChartsAvail));
    N4 = SUPopup->Add("-");
    Setup2 = SUPopup->Add("&Setup", on(&TFrm::Parameters1Click));
    Quit1 = SUPopup->Add("&Quit", on(&TFrm::Quit1Click));

    RtePopup = new widgets::TPopupMenu(this);
    RtePopup->SetHelpContext(20001);
    NextChart1 = RtePopup->Add("&Best Chart", on(&TFrm::FindBestMap1Click));
    MoreCharts1 = RtePopup->Add("&More Charts");
    OnPosition2 = MoreCharts1->Add("&On Position", on(&TFrm::PoslistAvail));
    ListAll1 = MoreCharts1->Add("&List All", on(&TFrm::AllChartsAvail));
    Finish1 = RtePopup->Add("&File");
    Load3 = Finish1->Add("&Open", on(&TFrm::RouteLoadClick));
    Save3 = Finish1->Add("&Save", on(&TFrm::RouteSaveClick));
    SaveAs2 = Finish1->Add("Save &As", on(&TFrm::RouteSaveAsClick));
    New2 = Finish1->Add("&New", on(&TFrm::RouteNewClick));
    Importtrace2 = Finish1->Add("&Import Trace", on(&TFrm::ImportTrace1Click));
    Finish3 = Finish1->Add("E&xit Editor", on(&TFrm::Finish1Click));
    N6 = RtePopup->Add("-");
    RteEdit1 = RtePopup->Add("&Edit", on(&TFrm::RteEdit1Click));
    RteList1 = RtePopup->Add("&List", on(&TFrm::RteList1Click));
    RteList1->SetHelpContext(20001);
    DeleteNode1 = RtePopup->Add("&Delete", on(&TFrm::RouteDel1Click));
    // The same handler as Reverse1 in the chart menu, so it has to work both inside and outside
    // the route editor.
    ReverseRoute1 = RtePopup->Add("&Reverse", on(&TFrm::ReverseRoute1Click));
    RouteInsert1 = RtePopup->Add("&Insert", on(&TFrm::RouteIns1Click));
    RouteAdd1 = RtePopup->Add("E&xtend", on(&TFrm::RouteAdd1Click));
}

// --- Start-up --------------------------------------------------------------------------------

void TFrm::FormCreate(TObject*) {
    ChartLoaded = false;
    static navcore::TWorldConvert worldConvert;  // lives for the whole run
    // The initialiser of a static runs once only; this assignment resets the object if FormCreate
    // runs again, while its address, held by Trace and RouteControl, stays the same.
    worldConvert = navcore::TWorldConvert{};
    WorldConvert = &worldConvert;
    // PollGPS reads the port at 1 only; OpenComPort sets 1 or 2 further down.
    ComState = 0;
    // The zeros stand unless ReadInits finds a usable last position in the settings.
    navcore::BoatData.Lat = 0;
    navcore::BoatData.Lon = 0;
    MarkPos = navcore::BoatData.Position();

    // Has to come first: the steps below use ChartDir, RouteDir, ShowTrace and ComPort.
    navcore::LoadSettingsAndCharts();
    ReadPortTable();
    // No chart can be opened from a chart directory that does not exist: said once, here.
    {
        const std::string dir = platform::ResolvePath(navcore::ChartDir);
        // With an error code passed in, is_directory does not throw: a path that cannot be
        // examined gives false and counts as missing.
        std::error_code ec;
        chartDirMissing_ = !std::filesystem::is_directory(dir, ec);
        if (chartDirMissing_)
            widgets::PostMessageBox("chart directory",
                                    "The chart directory " + platform::ShownPath(dir) +
                                        " (\"Chart Dir\") does not exist: no chart can be shown.",
                                    "Kelvane", widgets::MB_OK | widgets::MB_ICONWARNING);
    }

    if (widgets::Application != nullptr) {
        widgets::Application->SetHelpFile(navcore::ProgDir + "KVHELP.HLP");
        widgets::SetMainHelpContext(kMainHelp);
        widgets::Application->OnHelp = [this](uint16_t command, int32_t data, bool& callHelp) {
            return AOHelp(command, data, callHelp);
        };
    }
    navcore::CurrentChart.Scale = 0;
    ShowCaption("Kelvane");
    BoatC->SetVisible(false);

    // The trace draws into the chart in the pixels shown, as the georeference gives them.
    Trace = std::make_unique<navcore::TTrace>();
    Trace->ChartCanvas = &Img->ShownCanvas();
    Trace->WorldConvert = WorldConvert;
    // The trace gets addresses, not copies, so it sees each later change of ChartLoaded without
    // being told.
    Trace->ChartLoaded = &ChartLoaded;
    // Raised at a redraw inside the tick: shown after it, polling goes on meanwhile.
    Trace->Report = [](const std::string& text) {
        widgets::PostMessageBox("trace", text, "Kelvane", widgets::MB_OK | widgets::MB_ICONSTOP);
    };

    // The route: its markers on the chart panel above the overlay, its legs on the overlay.
    RouteControl = std::make_unique<markers::TRouteControl>();
    RouteControl->WorldConvert = WorldConvert;
    RouteControl->Dir = navcore::RouteDir;
    // Comes after RouteControl, to which it takes a reference, and after Map and Olay from
    // BuildControls.
    RouteMarkers = new markers::TMarkerLayer(Map, Olay, *RouteControl);

    TraceStart1->SetChecked(navcore::ShowTrace);
    navcore::SecTimer = navcore::TSecTimer{};
    // Read from the timer just reset, so the timeout runs from start-up: if no line comes, the
    // first dead-reckoning step follows after 5 ticks.
    navcore::SecTimer.GetTicks(LastFixTick);
    // Must stay ahead of ReadInits, which sets WaveFile and SoundOn on this object; a reset after
    // it would lose both.
    navcore::Speaker = navcore::TSpeaker{};

    static navcore::TRoutes routes;  // lives for the whole run
    routes = navcore::TRoutes{};
    Routes = &routes;
    Routes->LoadRegister();
    Routes->Dir = navcore::RouteDir;
    Routes->Ext = "RTE";
    // Saves cut short by a crash leave their temporary files behind: this program's go.
    navcore::RemoveSaveLeftovers({navcore::IniFileName, navcore::RouteRegFileName});
    Routes->RemoveSaveLeftovers();

    ReadInits();
    BoatColorPending = true;
    // The box of a trace file that cannot be opened shows once the window is up.
    if (navcore::ShowTrace) StartRecording();
    DashShowUpdate();
    // ReadPortTable has run by now, so a device path given for this port number is already in
    // place.
    OpenComPort(static_cast<uint8_t>(navcore::ComPort & 0xFF));
    RouteEditing = false;
    // Last on purpose: a tick may load a chart, draw the boat and extend the trace, all of which
    // need the steps above.
    ComTimer->SetEnabled(true);
}

void TFrm::ReadPortTable() {
    // The keys COM1 to COM9 of the section "Ports" can each name a device path, up to the highest
    // port that OpenComPort accepts. A missing or empty key leaves that port's device as the
    // platform has it.
    for (int n = 1; n <= 9; ++n) {
        const std::string key = "COM" + std::to_string(n);
        const std::string path = navcore::IniReadString("Ports", key, "", navcore::IniFileName);
        if (!path.empty()) platform::SetComDevice(n, path);
    }
}

void TFrm::ReadInits() {
    // The numbers 100 to 102 are this program's own cursor slots. They are filled before the end
    // of this method, where Olay may be given cursor 100.
    widgets::Screen.SetCursors(100, widgets::LoadCursor("CR_MAPMOVE"));
    widgets::Screen.SetCursors(101, widgets::LoadCursor("CR_ROUTEADD"));
    widgets::Screen.SetCursors(102, widgets::LoadCursor("CR_ROUTEINS"));

    navcore::Speaker.WaveFile =
        navcore::IniReadString(kProgramSetup, "Sound1", "DING.WAV", navcore::IniFileName);
    navcore::Speaker.SoundOn = navcore::WarningSound;

    // A value that is not "<lon>;<lat>" is ignored: the boat starts at 0, 0 and start-up goes on.
    const base::ShortString<40> last =
        navcore::IniReadString(kProgramState, "Last Position", "", navcore::IniFileName);
    // Two 32-bit integers with signs and the semicolon take at most 11 + 1 + 11 = 23 characters,
    // so the 40 of the short string hold whatever SaveStateAndStop writes.
    if (!last.empty()) {
        int32_t lon = 0;
        int32_t lat = 0;
        if (ParseLastPosition(last.str(), lon, lat)) {
            navcore::BoatData.Lon = lon;
            navcore::BoatData.Lat = lat;
        }
    }

    // MouseMode, the cursor of Olay and the chart submenu are set together from AutoScrollOn. The
    // first branch leaves NAC and N5 alone because BuildMenus has just made them visible.
    if (!navcore::AutoScrollOn) {
        MouseMode = 1;
        Olay->SetCursor(100);
    } else {
        MouseMode = 0;
        Olay->SetCursor(widgets::crDefault);
        NAC->SetVisible(false);
        N5->SetVisible(false);
    }
}

// --- COM port --------------------------------------------------------------------------------

void TFrm::OpenComPort(uint8_t Port) {
    // Takes up an error left from earlier use, so that the test after SetPort speaks of this
    // opening alone.
    GpsCom->TestError();
    // A larger number has no enumerator in TPort, so it is caught before the cast below.
    if (Port > static_cast<uint8_t>(serial::TPort::Com9)) {
        // No device has such a name: the opening fails.
        GpsCom->SetPort(serial::TPort::NoPort);
        // In state 2 PollGPS reads nothing, but its timeout still runs, so the boat goes on by
        // dead reckoning.
        ComState = 2;
        return;
    }
    GpsCom->SetPort(static_cast<serial::TPort>(Port));
    if (GpsCom->TestError()) {
        ComState = 2;
    } else {
        ComState = 1;
        // Bytes that were waiting before the opening are thrown away with any error state, so the
        // first fix does not come from an old line.
        GpsCom->CommError();
        GpsCom->FlushInput();
    }
}

void TFrm::CloseComPort() {
    GpsCom->TestError();
    // ComState is left as it is. If it is still 1, a read without an open port returns a negative
    // number and the tick's reading loop ends at once.
    GpsCom->SetPort(serial::TPort::NoPort);
    GpsCom->CommError();
}

// --- Help and about box ----------------------------------------------------------------------

bool TFrm::AOHelp(uint16_t Command, int32_t Data, bool& CallHelp) {
    const bool contextRequest =
        Command == widgets::HELP_CONTEXT || Command == widgets::HELP_CONTEXTPOPUP;
    // For example, a control without a help context of its own asks for 0: the request is dropped
    // and 1000 is opened instead. Should that call pass through this hook too, 1000 is not below
    // kMainHelp, so it goes through and nothing loops.
    if (contextRequest && Data < kMainHelp) {
        CallHelp = false;
        if (widgets::Application != nullptr) widgets::Application->HelpContext(kMainHelp);
    }
    return true;
}

void TFrm::Button1Click(TObject*) {
    if (widgets::Application != nullptr) widgets::Application->HelpContext(kMainHelp);
}

void TFrm::About1Click(TObject*) {
    AboutBox = new TAboutBox(this);
    // Deletes the box and clears the pointer on every way out of the method, also when ShowModal
    // throws.
    struct Free {
        ~Free() {
            delete AboutBox;
            AboutBox = nullptr;
        }
    } freeBox;
    AboutBox->ShowModal();
}

// --- Shutdown --------------------------------------------------------------------------------

void TFrm::FormCloseQuery(TObject*, bool& CanClose) {
    // While the application is already ending (the question was answered), it is not asked again.
    if (widgets::Application != nullptr && widgets::Application->Terminated()) {
        CanClose = true;
        return;
    }
    // The route is asked about after a yes here only; a no ends the matter with the route
    // untouched.
    CanClose = widgets::MessageDlg("Do you want to quit", widgets::mtConfirmation, widgets::mbYesNo,
                                   0) == widgets::mrYes;
    // A modified route is offered for saving; a save cancelled in the name dialog or failed
    // keeps the program open with the route.
    if (CanClose && !PromptSaveRoute()) CanClose = false;
}

void TFrm::FormClose(TObject*, widgets::TCloseAction&) {
    // Closing the main window ends the program.
}

void TFrm::Quit1Click(TObject*) {
    // Goes through Close, so the quit question and the offer to save the route in FormCloseQuery
    // apply to the menu entry as well.
    Close();
}

void TFrm::FormDestroy(TObject*) {
    // After EndBySignal this returns true at once, so a failure already printed there brings up no
    // box here.
    if (!SaveStateAndStop()) {
        // Before the program ends: the position would be lost without a word.
        widgets::MessageBox(SaveFailureText(), "Kelvane", widgets::MB_OK | widgets::MB_ICONSTOP);
    }
}

std::string TFrm::SaveFailureText() const {
    return "The settings file " + platform::ShownPath(navcore::IniFileName) +
           " cannot be written: \"Last Position\", \"Auto Scroll\" and \"Show Trace\" are not "
           "saved.";
}

bool TFrm::SaveStateAndStop() {
    if (stateSaved_) return true;
    // Set before the work, not after it: a second call neither writes again nor repeats the
    // report, even when the first one failed.
    stateSaved_ = true;
    // The timer stops first, so no tick can move the boat between the writes or read the port as
    // it closes.
    ComTimer->SetEnabled(false);
    // Trace is empty when FormCreate has not run.
    if (Trace) Trace->StopTrace();
    bool written = true;
    // Without a settings file name nothing is written, and that counts as success.
    if (!navcore::IniFileName.empty()) {
        // Longitude first, as ParseLastPosition expects it at the next start; swapping the two
        // here alone would exchange the coordinates.
        const std::string pos =
            base::IntToStr(navcore::BoatData.Lon) + ";" + base::IntToStr(navcore::BoatData.Lat);
        // The call stands to the left of "&& written" so that it runs even after an earlier write
        // failed. The other way round, one failure would skip the remaining values.
        written =
            navcore::IniWriteString(kProgramState, "Last Position", pos, navcore::IniFileName) &&
            written;
        written = navcore::IniWriteBool(kProgramState, "Auto Scroll", navcore::IniFileName,
                                        navcore::AutoScrollOn) &&
                  written;
        written = navcore::IniWriteBool(kProgramState, "Show Trace", navcore::IniFileName,
                                        navcore::ShowTrace) &&
                  written;
    }
    // The port is closed whether or not the writes succeeded.
    GpsCom->SetPort(serial::TPort::NoPort);
    return written;
}

bool TFrm::EndBySignal() {
    // Nobody may be there to answer: no question is asked.
    if (const std::string kept = KeepRouteOnSignal(); !kept.empty())
        std::fprintf(stderr, "kelvane: %s\n", kept.c_str());
    const bool written = SaveStateAndStop();
    if (!written) std::fprintf(stderr, "kelvane: %s\n", SaveFailureText().c_str());
    // Tells of the settings file only; what KeepRouteOnSignal has to say about the route goes to
    // the error output and does not change the result.
    return written;
}

void TFrm::ShowSkippedCharts() {
    ShowSkipped(navcore::SkippedChartsText(navcore::ChartRegSkipped));
}

void TFrm::ShowSkippedRoutes() {
    if (Routes == nullptr) return;
    ShowSkipped(navcore::SkippedEntriesText(
        "These entries of the route register " + navcore::RouteRegFileName + " are left out:",
        Routes->Skipped()));
}

// --- Status line -----------------------------------------------------------------------------

void TFrm::UpdateError() {
    // Runs at every refresh: controls are touched only when the text changes.
    const std::string text = ErrorText.str();
    if (ILErrorMsg->Caption() != text) ILErrorMsg->SetCaption(text);
    if (DBGPSB->Caption() != text) DBGPSB->SetCaption(text);
    // With an empty text the label disappears, while DBGPSB stays, as it is the frame of a
    // dashboard section and loses just its caption.
    if (ILErrorMsg->Visible() != !text.empty()) ILErrorMsg->SetVisible(!text.empty());
}

void TFrm::SetStatusColor(TStatusColor color) {
    // The base class stores the colour for StatusColor(); without this call that would go on
    // giving the old one.
    TGpsPoll::SetStatusColor(color);
    // The cast holds because both types use the layout 0x00BBGGRR: kStatusRed, 0x0000FF, has 255
    // in the lowest byte, which is red.
    ILErrorMsg->Font().SetColor(static_cast<widgets::TColor>(color));
    DBGPSB->Font().SetColor(static_cast<widgets::TColor>(color));
}

// --- Handlers of the chart view, boat display, dashboard, marks, routes, traces, dialogs -----

void TFrm::NormalPopupPopup(TObject*) {}

}  // namespace plotter

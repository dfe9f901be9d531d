// The plotter's main window TFrm: the chart panel with its image, boat symbol, overlay and mark,
// the info line, the dashboard, the three popup menus, the once-a-second timer ComTimer and the
// GPS port GpsCom. Start-up (FormCreate), the COM port, help, the about box and shutdown are here;
// the GPS tick comes from TGpsPoll.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Real48.h"
#include "markers/MarkerLayer.h"
#include "markers/RouteControl.h"
#include "markers/RouteStatus.h"
#include "navcore/RouteRegister.h"
#include "navcore/Trace.h"
#include "navcore/Types.h"
#include "navcore/WorldConvert.h"
#include "plotter/Autopilot.h"
#include "plotter/GpsPoll.h"
#include "plotter/PlotState.h"
#include "plotter/VoskPort.h"
#include "serial/SerialPort.h"
#include "widgets/Controls.h"
#include "widgets/Forms.h"
#include "widgets/Menus.h"
#include "widgets/Timer.h"

namespace plotter {

using widgets::TObject;

class TFrm : public widgets::TForm, public TGpsPoll {
  public:
    explicit TFrm(QWidget* owner = nullptr);
    ~TFrm() override;

    // --- Controls ---------------------------------------------------------------------------
    // The part of the window beside the dashboard and above the info line: it clips Map, so that
    // the chart moving or repainting never repaints the dashboard or the info line.
    widgets::TControlOf<QWidget>* ChartArea = nullptr;
    widgets::TPanel* Map = nullptr;      // carries the chart (in ChartArea); moved to scroll it
    widgets::TImage* Img = nullptr;      // the chart bitmap
    widgets::TShape* BoatC = nullptr;    // the boat symbol
    widgets::TPaintBox* Olay = nullptr;  // overlay: the route's legs
    // Over the overlay: the heading line and rings, and the measuring line; apart from the legs,
    // so that a fix draws them anew alone.
    widgets::TPaintBox* BoatOlay = nullptr;
    widgets::TShape* DestMarker = nullptr;  // mark and man-overboard symbol

    widgets::TPanel* InfoList = nullptr;    // the info line along the bottom
    widgets::TLabel* ILErrorMsg = nullptr;  // the status text
    widgets::TButton* Button2 = nullptr;    // "?"
    widgets::TPanel* ILRTEB = nullptr;      // route panel of the info line

    widgets::TPanel* DashBoard = nullptr;  // the dashboard along the right edge
    widgets::TGroupBox* DBGPSB = nullptr;  // caption: the status text
    widgets::TGroupBox* DBRTEB = nullptr;
    widgets::TGroupBox* GroupBox2 = nullptr;
    widgets::TGroupBox* StatBox = nullptr;
    widgets::TLabel* DBI_AUTO = nullptr;
    widgets::TLabel* DBI_TRACE = nullptr;
    widgets::TLabel* DBI_PILOT = nullptr;
    widgets::TButton* Button1 = nullptr;  // "?"

    // --- Value controls of the info line and the dashboard (Dashboard.cpp) ----------------------
    widgets::TPanel *ILBlat = nullptr, *ILBlong = nullptr, *ILBhead = nullptr, *ILBspeed = nullptr;
    widgets::TPanel *ILRteHINT = nullptr, *ILRteBRG = nullptr, *ILRteXTE = nullptr;
    widgets::TLabel *DBBLat = nullptr, *DBBLong = nullptr, *DBBhead = nullptr, *DBBspeed = nullptr,
                    *DBBMErr = nullptr, *DBBdt = nullptr;
    widgets::TLabel *DBRtName = nullptr, *DBRteWPID = nullptr, *DBRteCRS = nullptr,
                    *DBRteXTE = nullptr, *DBRteBRG = nullptr, *DBRteRNG = nullptr,
                    *DBRteTTG = nullptr, *DBRteTRNG = nullptr, *DBRteTTTG = nullptr,
                    *DBRteNEXT = nullptr;
    widgets::TPanel* DBRteHINT = nullptr;  // the steering indicator
    widgets::TLabel *DBClat = nullptr, *DBClong = nullptr, *DBChead = nullptr, *DBCspeed = nullptr;

    // --- Menus -------------------------------------------------------------------------------
    widgets::TPopupMenu* NormalPopup = nullptr;  // the chart's menu
    widgets::TPopupMenu* SUPopup = nullptr;      // the form's menu
    widgets::TPopupMenu* RtePopup = nullptr;     // the chart's menu while the route editor is on

    widgets::TMenuItem *NAC = nullptr, *FindBoat1 = nullptr, *FindBest1 = nullptr,
                       *OnPosition1 = nullptr, *AllCharts2 = nullptr, *N8 = nullptr,
                       *Print3 = nullptr, *N5 = nullptr;
    widgets::TMenuItem *Routes1 = nullptr, *LoadRoute2 = nullptr, *Reverse1 = nullptr,
                       *N7 = nullptr, *ActivateRoute1 = nullptr, *AutoPilot1 = nullptr,
                       *N2 = nullptr, *Routing1 = nullptr;
    widgets::TMenuItem *Markers1 = nullptr, *SetMark1 = nullptr, *ClearMark1 = nullptr,
                       *N1 = nullptr, *TraceStart1 = nullptr, *OldTrace1 = nullptr;
    widgets::TMenuItem *ZoomIn1 = nullptr, *Normal1 = nullptr, *In1 = nullptr, *Out1 = nullptr;
    widgets::TMenuItem *Setup1 = nullptr, *Parameters1 = nullptr, *DRUpdate = nullptr,
                       *Refresh2 = nullptr, *About1 = nullptr, *Quit3 = nullptr;
    widgets::TMenuItem* MANOVERBOARD1 = nullptr;

    widgets::TMenuItem *BestMap1 = nullptr, *AutoLoad1 = nullptr, *N3 = nullptr,
                       *AvailCharts = nullptr, *AllCharts1 = nullptr, *N4 = nullptr,
                       *Setup2 = nullptr, *Quit1 = nullptr;

    widgets::TMenuItem *NextChart1 = nullptr, *MoreCharts1 = nullptr, *OnPosition2 = nullptr,
                       *ListAll1 = nullptr, *Finish1 = nullptr, *Load3 = nullptr, *Save3 = nullptr,
                       *SaveAs2 = nullptr, *New2 = nullptr, *Importtrace2 = nullptr,
                       *Finish3 = nullptr, *N6 = nullptr, *RteEdit1 = nullptr, *RteList1 = nullptr,
                       *DeleteNode1 = nullptr, *ReverseRoute1 = nullptr, *RouteInsert1 = nullptr,
                       *RouteAdd1 = nullptr;

    // --- Components --------------------------------------------------------------------------
    widgets::TTimer* ComTimer = nullptr;    // 1000 ms, OnTimer PollGPS
    std::unique_ptr<serial::TVosk> GpsCom;  // the GPS receiver's port, 4800 baud

    // --- Private state of the window ---------------------------------------------------------
    base::Real48 SmoothHeading;     // radians: the heading that the look-ahead offset follows
    int16_t LookAheadPixels = 0;    // look-ahead distance, pixels
    bool BoatColorPending = false;  // take the boat colour from the options at the next drawing
    bool RouteEditing = false;      // the route editor is on
    navcore::TLatLon CursorPos;     // position under the mouse on the chart
    std::unique_ptr<navcore::TTrace> Trace;                // the track recorder
    std::unique_ptr<markers::TRouteControl> RouteControl;  // the one route
    markers::TMarkerLayer* RouteMarkers = nullptr;  // paints the route's markers over the overlay

    // The followed leg, for the dashboard, the info line and the autopilot.
    markers::TRouteStatus RouteStatus;

    // --- Start-up, port, help, shutdown ------------------------------------------------------
    void FormCreate(TObject* Sender);
    // The cursors and the plotter's own settings; once, from FormCreate.
    void ReadInits();
    // The device table of the COM ports from the section "Ports" (keys "COM1" to "COM9").
    void ReadPortTable();
    // 0 no port, 1 to 9 COM1 to COM9. Sets ComState: 1 when applied without error, else 2.
    void OpenComPort(uint8_t Port);
    void CloseComPort();
    bool AOHelp(uint16_t Command, int32_t Data, bool& CallHelp);
    void Button1Click(TObject* Sender);
    void About1Click(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, widgets::TCloseAction& Action);
    void Quit1Click(TObject* Sender);
    // Shutdown's steps (SaveStateAndStop); a settings file that cannot be written is said in a
    // box before the program ends.
    void FormDestroy(TObject* Sender);
    // The steps of a quit answered "Yes", once: timer stopped, trace stopped, "Last Position",
    // "Auto Scroll" and "Show Trace" written, port closed. False when the settings file could not
    // be written.
    bool SaveStateAndStop();
    // A termination signal: a modified route kept (KeepRouteOnSignal), then the steps of a quit
    // answered "Yes", at once and without asking (no one may be there to answer); what was kept
    // and a settings file that cannot be written are said on the standard error. The caller then
    // ends the process.
    bool EndBySignal();
    // The chart-register entries left out at loading, in one message box.
    void ShowSkippedCharts();
    // The route-register entries left out at loading, in one message box.
    void ShowSkippedRoutes();

    // The status on the info line and the dashboard.
    void UpdateError() override;

    // --- Chart view (ChartView.cpp) ----------------------------------------------------------
    // All sizes and positions of the view are signed 16-bit pixels.
    // The usable chart width: the smaller of Map's width and the client width beside the
    // dashboard (less DashBoard's width while it is visible).
    int16_t UsrWidth();
    // The usable chart height: the smaller of Map's height and the client height above the info
    // line (less InfoList's height while it is visible).
    int16_t UsrHeight();
    // Panel, overlay, shown size, scroll limits, pixels per mile and look-ahead in line with the
    // image. Nothing while no chart is loaded.
    void UtilSync() override;
    // The window point where chart pixel p is shown.
    TPoint16 WindowPos(TPoint16 p);
    // Scrolls so that pos is shown at window point w (not clamped: the caller runs UtilSync).
    void PositionMap(navcore::TLatLon pos, TPoint16 w);
    // Loads the chart that CurrentChart names from ChartDir; true when it is shown now. A file
    // that is missing, cannot be read or is too large is said once, in a box shown after the
    // running handler (the file named and why), and takes no further part in the chart choice
    // until it changes; the window stays as it was (the chart shown, its caption, the boat, the
    // port and the timer) and CurrentChart names the chart shown again, with Valid 0.
    bool LoadNewChart() override;
    // FindBestChart among the charts that can be opened.
    bool FindBetterChart(const navcore::TBoatData& boat) override;
    // "&In" (x 3/2), "&Out" (x 2/3) and "&Normal" (1:1), anchored at CursorPoint. "In" beyond
    // kMaxZoomSide and "Out" below kMinZoomSide pixels in either direction are refused and
    // change nothing.
    void ZoomNormal1Click(TObject* Sender);
    void ZoomIn1Click(TObject* Sender);
    void ZoomOut1Click(TObject* Sender);
    static constexpr int32_t kMaxZoomSide = 32767;
    static constexpr int32_t kMinZoomSide = 16;
    void FormResize(TObject* Sender);
    // "&Refresh": repaints the chart image.
    void Refresh1Click(TObject* Sender);

    // --- Boat display (BoatDisplay.cpp) -------------------------------------------------------
    // Readouts, then (when a redraw is due and the boat's pixels changed) the symbol, heading
    // line and rings, the chart change when the boat has left the chart, and the trace.
    void ShowBoat() override;
    // The heading line (1.5 nautical miles ahead, in the boat's colour) and, with "Show Rings",
    // an inverted ring at one mile and a dotted ring at half a mile, on the overlay.
    void PaintRings(navcore::TBoatData& Boat, bool Show);
    void HideBoat();
    // Scrolls so that the boat is in the middle of the usable area (behind it with "Auto
    // Offset" at 1 knot or more), within the scroll limits.
    void CenterBoat() override;
    // (Left, Top) moved by LookAheadPixels against the smoothed heading.
    void LookAheadOffset(int16_t& Left, int16_t& Top);
    // "&Find Boat".
    void NFBClick(TObject* Sender);
    // The overlay's paint: the heading line and rings of a placed boat.
    void OlayPaint(TObject* Sender);
    void BoatOlayPaint(TObject* Sender);
    // The dashboard refresh; added with the dashboard.
    void ShowInfo();

    // Told every caption the window takes (the program writes them to the standard error for
    // scripts when KELVANE_TEST_CAPTIONS is set).
    static std::function<void(const std::string&)> CaptionHook;

    // --- Mouse modes, cursor readout, measuring and marks (MouseModes.cpp) --------------------
    // The mouse on the chart: Map, Img and Olay send their events here, X and Y in chart pixels.
    // A left press starts a measuring line (modes 0 and 5) or a drag of the chart (1 to 4).
    void UtilMouseDown(TObject* Sender, widgets::TMouseButton Button, widgets::TShiftState Shift,
                       int32_t X, int32_t Y);
    // CursorPoint and CursorPos; the drag or the measuring line while the left button is held;
    // the "Mark/Cursor" readout while no mark is set.
    void UtilMouseMove(TObject* Sender, widgets::TShiftState Shift, int32_t X, int32_t Y);
    // Ends a measuring drag (mode 5 back to 1); the left button's release erases the line and
    // resyncs the view.
    void UtilMouseUp(TObject* Sender, widgets::TMouseButton Button, widgets::TShiftState Shift,
                     int32_t X, int32_t Y);
    void UtilClick(TObject* Sender);
    // Mode 3 appends, mode 4 inserts a waypoint at CursorPoint; mode 1 measures ("Double Click"
    // 0) or loads the best chart (1).
    void UtilDblClick(TObject* Sender);
    // Erases the measuring line if one is drawn.
    void MarkRemove();
    // The measuring line as last drawn, once more in the inverting pen mode (draws or erases it).
    void PaintMeasureLine();
    // "&Set Marker" at CursorPoint, "&Clear Marker", "&MARK MOB" at the boat's position.
    void SetMark1Click(TObject* Sender);
    void ClearMark1Click(TObject* Sender);
    void MANOVERBOARD1Click(TObject* Sender);
    // Places DestMarker from MarkPos on the chart as shown; hidden while no mark is set, no chart
    // is loaded or the mark's pixel lies off the chart. Run at every resync of the view.
    void PlaceMark();
    // A mark is set (by "&Set Marker" or "&MARK MOB" until "&Clear Marker"); its symbol shows
    // while its position lies on the chart.
    bool MarkSet = false;

    // --- Dashboard, routes, traces, dialogs ------------------------------------------------------
    // The route commands are in RouteCommands.cpp and RouteActivation.cpp.
    void NormalPopupPopup(TObject* Sender);
    void DashBoardDblClick(TObject* Sender);
    void FindBestMap1Click(TObject* Sender);
    void PoslistAvail(TObject* Sender);
    void AllChartsAvail(TObject* Sender);
    void BoatListAvail(TObject* Sender);
    void AScrollClick(TObject* Sender);
    void LoadRoute1Click(TObject* Sender);
    void ReverseRoute1Click(TObject* Sender);
    void RteActiveClick(TObject* Sender);
    void AutoPilot1Click(TObject* Sender);
    void RouteOnClick(TObject* Sender);
    // "&Trace Boat": recording on or off. "Show Trace", the check mark and the light follow
    // whether recording really runs.
    void TraceStart1Click(TObject* Sender);
    // "&Old Trace": a trace file chosen in the chooser is shown; refused while recording.
    void OldTrace1Click(TObject* Sender);
    void Parameters1Click(TObject* Sender);
    void DRUpdateClick(TObject* Sender);
    void RouteLoadClick(TObject* Sender);
    void RouteSaveClick(TObject* Sender);
    void RouteSaveAsClick(TObject* Sender);
    void RouteNewClick(TObject* Sender);
    // "&Import Trace" of the route editor: the points of a trace file chosen in the chooser are
    // appended to the route as waypoints.
    void ImportTrace1Click(TObject* Sender);
    void Finish1Click(TObject* Sender);
    void RteEdit1Click(TObject* Sender);
    void RteList1Click(TObject* Sender);
    void RouteDel1Click(TObject* Sender);
    void RouteIns1Click(TObject* Sender);
    void RouteAdd1Click(TObject* Sender);
    // Dashboard or info line as the settings say; the one shown is filled at once.
    void DashShowUpdate();
    // The mouse mode, the chart's cursor and the chart menu items ("&Charts", "Route &Editor" and
    // their separators) in line with AutoScrollOn (OptionsDialog.cpp). The options command calls
    // it unless the route editor is on; leaving the editor calls it.
    void ApplyAutoMode();
    // Offers to save a modified route ("Route is not saved. Save?"). False when the user answered
    // Yes and the save did not happen (the name dialog cancelled, or the save failed and said
    // so): the command that asked stops then.
    bool PromptSaveRoute();
    // Saves the route under its file and its own name, or, without a file, under a name asked
    // in the name dialog and a new register entry. A failure is shown in the error box; the
    // route then stays modified and a register entry made for the save is taken back. True
    // when saved.
    bool SaveRoute();
    // A termination signal with a modified route: the route goes to a new route file under a
    // new register entry, its name followed by " (unsaved)" (its own file, if it has one, is
    // not touched). Returns the line for the standard error that names the entry and the file,
    // or says why it could not be written; empty when there is nothing to keep (no route, not
    // modified, or no waypoint left).
    std::string KeepRouteOnSignal();
    // Today's trace file is being recorded (not an old trace shown).
    bool TraceRecording() const;
    // Starts recording; "Show Trace" and the check mark of "&Trace Boat" := whether it runs. A
    // file that cannot be opened is said once by the recorder, after the handler returns.
    bool StartRecording();
    // The trace file chooser, prepared and shown; the file being recorded cannot be deleted from
    // it. Returns its outcome (5 Open, 3 Cancel).
    uint8_t ChooseTraceFile();

  protected:
    void FixTaken() override;
    void SetStatusColor(TStatusColor color) override;
    void ShowDRPosition() override;

  private:
    // Writes the route to file under name; on a failure the error box, the route stays
    // modified, and with added the register entry of file is taken back.
    bool WriteRoute(const std::string& file, const std::string& name, bool added);
    // The name dialog, then a register entry for the name typed; false when cancelled or the
    // entry could not be made (said in the error box).
    bool NewRegisterEntry(std::string& file, std::string& name);
    void BuildControls();
    // The value controls of the info line and the dashboard (Dashboard.cpp).
    void BuildDashboard();
    // The visible one of info line and dashboard brought up to date (ShowInfo without the
    // autopilot and the status line).
    void RefreshInfo();
    // What the displays read of the route control.
    bool RouteFollowing() const;
    bool RouteXteAlarm() const;
    std::string RouteNameText() const;
    // The target waypoint's text as the dashboard shows it (control characters as blanks).
    std::string RouteTargetText() const;
    std::unique_ptr<TPilotPort> pilotPort_;
    void BuildMenus();
    void ShowCaption(const std::string& text);
    // The zoom commands' common frame; the new size from the present one.
    void Zoom(int32_t newWidth, int32_t newHeight, bool normal);
    // A bitmap that failed to load, as it was then (a replaced file is tried again).
    struct TUnreadable {
        std::string Path;
        int64_t Size = 0;
        int64_t Time = 0;
    };
    static TUnreadable Identify(const std::string& path);
    bool KnownUnreadable(const std::string& path) const;
    static std::string ChartPath(const navcore::TChartEntry& chart);
    // Records the chart of CurrentChart as not openable, says so once, and makes the chart shown
    // current again.
    void ChartNotOpened(const std::string& path, const std::string& why);
    bool chartDirMissing_ = false;  // "Chart Dir" names no directory (said at start-up)
    std::string SaveFailureText() const;
    bool stateSaved_ = false;  // shutdown's steps have run
    std::unique_ptr<TVoskPort> gpsPort_;
    navcore::TChartEntry shownChart_;  // the register entry of the chart shown
    std::vector<TUnreadable> unreadable_;
};

// The main window.
extern TFrm* Frm;
// Georeference of the shown chart.
extern navcore::TWorldConvert* WorldConvert;
// The route register.
extern navcore::TRoutes* Routes;

}  // namespace plotter

// The chart choice commands of the main window: the chart list at the cursor, at the boat or of
// every registered chart, the best chart for the place under the cursor, and the automatic mode
// on and off.
#include <filesystem>
#include <optional>
#include <string>

#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "platform/Files.h"
#include "plotter/ChartListDialog.h"
#include "plotter/MainWindow.h"
#include "widgets/Cursors.h"
#include "widgets/Dialogs.h"

namespace plotter {

namespace {

// Where a picked chart is placed: the position shown at the window point.
struct TPlace {
    navcore::TLatLon Pos;
    TPoint16 Window;
};

// The list commands' frame: the charts within maxDist of pos (every chart when negative) in the
// dialog; the chart picked loaded and placed.
void ListAndPick(TFrm& frm, navcore::TLatLon pos, int32_t maxDist, std::optional<TPlace> place) {
    if (ChartAvail == nullptr) return;
    if (ChartAvail->FillList(navcore::ChartsNear(pos, maxDist)) == 0) return;
    if (ChartAvail->Choose() != 1) return;
    navcore::CurrentChart = ChartAvail->Picked;
    navcore::CurrentChart.Valid = 1;
    // A chart that cannot be opened is said by the chart view, which keeps the chart shown
    // current, so that the inside test and the automatic choice judge the chart on the screen.
    if (!frm.LoadNewChart()) return;
    if (place) frm.PositionMap(place->Pos, place->Window);
    frm.UtilSync();
}

}  // namespace

void TFrm::PoslistAvail(TObject* Sender) {
    if (navcore::AutoScrollOn) {
        BoatListAvail(Sender);
        return;
    }
    if (!ChartLoaded) return;  // no chart: no place under the cursor
    // The place is kept as it is now: the boat display writes WindowPoint while the dialog is up.
    const TPoint16 w = WindowPos(CursorPoint);
    WindowPoint = w;
    const navcore::TLatLon pos = WorldConvert->PointToPos({CursorPoint.X, CursorPoint.Y});
    ListAndPick(*this, pos, 0, TPlace{pos, w});
}

void TFrm::BoatListAvail(TObject*) {
    ListAndPick(*this, navcore::BoatData.Position(), 0, std::nullopt);
}

void TFrm::AllChartsAvail(TObject*) {
    if (ChartAvail != nullptr) ChartAvail->ChartList->Clear();
    ListAndPick(*this, navcore::BoatData.Position(), -1, std::nullopt);
}

void TFrm::FindBestMap1Click(TObject*) {
    if (navcore::AutoScrollOn || !ChartLoaded) return;
    const TPoint16 w = WindowPos(CursorPoint);
    WindowPoint = w;
    const navcore::TLatLon pos = WorldConvert->PointToPos({CursorPoint.X, CursorPoint.Y});
    // At rest on the place: the look-ahead point of the choice is the place itself.
    navcore::TBoatData there;
    there.Lat = pos.Lat;
    there.Lon = pos.Lon;
    there.Course = 0;
    there.Speed = 0;
    // A best chart that cannot be opened is passed over for the next best, as in the automatic
    // choice.
    if (!LoadBetterChart(there)) return;
    PositionMap(pos, w);
    UtilSync();
}

void TFrm::AScrollClick(TObject* Sender) {
    if (RouteEditing) return;
    if (Sender != nullptr) navcore::AutoScrollOn = !navcore::AutoScrollOn;
    const bool manual = !navcore::AutoScrollOn;
    if (manual) {
        MouseMode = 1;
        Olay->SetCursor(100);  // move chart
    } else {
        MouseMode = 0;
        Olay->SetCursor(widgets::crDefault);
    }
    NAC->SetVisible(manual);
    N5->SetVisible(manual);
    Routing1->SetVisible(manual);
    N2->SetVisible(manual);
    ShowInfo();
}

}  // namespace plotter

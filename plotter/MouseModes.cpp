// The mouse on the chart: the mouse modes (automatic, move chart, add and insert waypoints,
// measure once), dragging the chart within its limits, the measuring line drawn and erased in the
// inverting pen mode, the cursor's position, bearing and distance on the "Mark/Cursor" readout,
// the double click, and the single mark: "Set Marker", "Clear Marker" and "Man Overboard".
#include <string>

#include "base/Convert.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "plotter/MainWindow.h"

namespace plotter {

namespace {

constexpr const char* kDegree = "\xB0";

// The mouse modes.
constexpr uint8_t kAutomatic = 0;
constexpr uint8_t kMoveChart = 1;
constexpr uint8_t kAddWaypoints = 3;
constexpr uint8_t kInsertWaypoints = 4;
constexpr uint8_t kMeasureOnce = 5;

// Modes 1 to 4 drag the chart (no command sets 2; it acts as 1); 0 and 5 measure; above 5 the
// press and the drag do nothing.
bool Dragging(uint8_t mode) {
    return mode >= 1 && mode <= 4;
}
bool Measuring(uint8_t mode) {
    return mode == kAutomatic || mode == kMeasureOnce;
}

// "Double Click" settings of the move-chart mode.
constexpr int16_t kDoubleClickMeasures = 0;
constexpr int16_t kDoubleClickFindsChart = 1;

int16_t Pixel(int32_t v) {
    return static_cast<int16_t>(v);
}

}  // namespace

void TFrm::UtilMouseDown(TObject*, widgets::TMouseButton Button, widgets::TShiftState, int32_t X,
                         int32_t Y) {
    if (Button != widgets::mbLeft) return;
    MarkRemove();
    MouseIsDown = 1;
    if (Measuring(MouseMode)) {
        LineShown = 0;
        DragRect = {CursorPoint.X, CursorPoint.Y, Pixel(X), Pixel(Y)};
    } else if (Dragging(MouseMode)) {
        DragRect.Right = Pixel(X);
        DragRect.Bottom = Pixel(Y);
    }
}

void TFrm::UtilMouseMove(TObject*, widgets::TShiftState Shift, int32_t X, int32_t Y) {
    if (!ChartLoaded) return;
    CursorPoint = {Pixel(X), Pixel(Y)};
    CursorPos.Lon = WorldConvert->XToLon(CursorPoint.X);
    CursorPos.Lat = WorldConvert->YToLat(CursorPoint.Y);

    // From the mark to the cursor, unless a measuring line says otherwise. While no mark is set
    // that is the boat as it is now (the mark catches up with it only at the next boat display,
    // and before the first one it still stands at 0 N 0 E).
    const navcore::TLatLon origin = MarkSet ? MarkPos : navcore::BoatData.Position();
    navcore::TBearingDistance bd = navcore::BearingDistance(origin, CursorPos);
    if (MouseIsDown == 1 && (Shift & widgets::ssLeft) != 0) {
        if (Dragging(MouseMode)) {
            // The panel moves under the mouse, so the pressed chart point stays under it; the
            // press point is kept. No gap beyond the chart's edges.
            if (CursorPoint.X != DragRect.Right) {
                int16_t left = Pixel(CursorPoint.X - DragRect.Right + Map->Left());
                const int16_t lowest = Pixel(UsrWidth() - Map->Width());
                if (left > 0) left = 0;
                if (left < lowest) left = lowest;
                Map->SetLeft(left);
            }
            if (CursorPoint.Y != DragRect.Bottom) {
                int16_t top = Pixel(CursorPoint.Y - DragRect.Bottom + Map->Top());
                const int16_t lowest = Pixel(UsrHeight() - Map->Height());
                if (top > 0) top = 0;
                if (top < lowest) top = lowest;
                Map->SetTop(top);
            }
        } else if (Measuring(MouseMode)) {
            if (LineShown != 0) PaintMeasureLine();  // the old line off
            DragRect.Right = CursorPoint.X;
            DragRect.Bottom = CursorPoint.Y;
            PaintMeasureLine();
            LineShown = 1;
            const navcore::TLatLon start = WorldConvert->PointToPos({DragRect.Left, DragRect.Top});
            bd = navcore::BearingDistance(start, CursorPos);
        }
    }

    // While a mark is set the readout keeps showing the mark (the boat display fills it).
    if (MarkSet) return;
    MarkDistText = base::FixedText(navcore::ThousandthsToReal(bd.Distance), 4, 1) + "nm";
    MarkBrgText = navcore::AngleText(bd.Bearing.Value(), kDegree);
    MarkLonText = navcore::CoordText(CursorPos.Lon, false);
    MarkLatText = navcore::CoordText(CursorPos.Lat, true);
    ShowInfo();
}

void TFrm::UtilMouseUp(TObject*, widgets::TMouseButton Button, widgets::TShiftState, int32_t,
                       int32_t) {
    if (MouseMode == kMeasureOnce) MouseMode = kMoveChart;  // its cursor is the move-chart one
    if (Button != widgets::mbLeft) return;
    MarkRemove();
    UtilSync();
}

void TFrm::UtilClick(TObject*) {
    MarkRemove();
}

void TFrm::UtilDblClick(TObject* Sender) {
    switch (MouseMode) {
        case kAddWaypoints:
            RouteControl->AppendWaypoint({CursorPoint.X, CursorPoint.Y});
            break;
        case kInsertWaypoints:
            RouteControl->InsertWaypoint({CursorPoint.X, CursorPoint.Y});
            break;
        case kMoveChart:
            if (navcore::DoubleClickAction == kDoubleClickMeasures)
                MouseMode = kMeasureOnce;  // the double click's own press starts the line
            else if (navcore::DoubleClickAction == kDoubleClickFindsChart)
                FindBestMap1Click(Sender);
            break;
        default:
            break;
    }
}

void TFrm::PaintMeasureLine() {
    widgets::TCanvas& c = BoatOlay->Canvas();
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(widgets::psSolid);
    c.Pen().SetMode(widgets::pmNot);
    c.Brush().SetStyle(widgets::bsClear);
    c.MoveTo(DragRect.Right, DragRect.Bottom);
    c.LineTo(DragRect.Left, DragRect.Top);
}

void TFrm::MarkRemove() {
    if (LineShown == 0) return;
    PaintMeasureLine();
    MouseIsDown = 0;
    LineShown = 0;
}

// --- Marks -----------------------------------------------------------------------------------

void TFrm::PlaceMark() {
    if (!MarkSet || !ChartLoaded) {
        DestMarker->SetVisible(false);
        return;
    }
    const navcore::TPoint p = WorldConvert->PosToPoint(MarkPos);
    if (p.X < 0 || p.Y < 0 || p.X >= WorldConvert->ViewWidth || p.Y >= WorldConvert->ViewHeight) {
        DestMarker->SetVisible(false);  // off the chart: no symbol at a wrong place
        return;
    }
    DestMarker->SetTop(p.Y - DestMarker->Height() / 2);
    DestMarker->SetLeft(p.X - DestMarker->Width() / 2);
    DestMarker->SetVisible(true);
}

void TFrm::SetMark1Click(TObject*) {
    MarkPos = {WorldConvert->YToLat(CursorPoint.Y), WorldConvert->XToLon(CursorPoint.X)};
    MarkSet = true;
    PlaceMark();
}

void TFrm::ClearMark1Click(TObject*) {
    MarkPos = navcore::BoatData.Position();
    MarkSet = false;
    DestMarker->SetVisible(false);
}

void TFrm::MANOVERBOARD1Click(TObject*) {
    // From the boat's position, wherever its symbol was last drawn.
    MarkPos = navcore::BoatData.Position();
    MarkSet = true;
    PlaceMark();
}

}  // namespace plotter

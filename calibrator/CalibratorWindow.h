// The calibration tool's main window: one chart bitmap in a view that scrolls by dragging and
// zooms in steps, two markers put on points of known position, the read-outs of the last press
// and of the position under the mouse, the marker nudge buttons, and the commands of the tool in
// two popup menus. "Calibrate" extrapolates the bitmap's corners from the two markers; "Save"
// writes the chart's register line, refusing an entry that "Install Chart" would refuse.
//
// Pixel coordinates are image pixels: (0, 0) is the image's top-left pixel, X to the right, Y
// downwards. Position values are signed thousandths of a minute of arc, north and east positive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "widgets/Forms.h"
#include "widgets/Menus.h"
#include "widgets/SpeedButton.h"

namespace calibrator {

// ---- Variables of the main window's unit (one set for the program) ---------------------------
struct TDragRect {
    int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
// A left press on the chart started a drag that is not finished.
extern bool MouseIsDown;
// The rubber band is drawn at DragRect.
extern bool RectShown;
// Mark mode: the band's corners (press point and last mouse point). Pan mode: X1, Y1 the chart
// panel's left and top at the press, X2, Y2 the press point.
extern TDragRect DragRect;
// 0 mark mode (cross cursor), 1 pan mode (four-arrow cursor).
extern int16_t PanMode;
// What closing the main window ends with; the program's main sets it to end the event loop with
// exit code 0. Tests replace it.
extern std::function<void()> HaltProgram;
// Puts the unit's variables back to their state at program start.
void ResetUnitState();

// ---- Arithmetic of the calibration ------------------------------------------------------------

// num / den in extended precision, kept as a 6-byte real would keep it. Raises base::EZeroDivide
// (base::EInvalidOp for 0 / 0) when den is 0, as the run time's floating-point division does.
long double Quotient(int32_t num, int32_t den);

// The latitudes at row 0 (top) and row h (bottom) of the straight line through the two markers
// (rows y1, y2; latitudes p1, p2, position values). The greater latitude is taken to lie on the
// upper row, whichever marker it was typed for. Raises as Quotient when y1 = y2.
void ExtrapolateLatitude(int16_t y1, int16_t y2, int32_t p1, int32_t p2, int16_t h, int32_t& top,
                         int32_t& bottom);
// The longitudes at column 0 (left) and column w (right) of the line through the markers
// (columns x1, x2; longitudes q1, q2); the greater longitude on the right-hand column.
void ExtrapolateLongitude(int16_t x1, int16_t x2, int32_t q1, int32_t q2, int16_t w, int32_t& left,
                          int32_t& right);

// The bitmap of a register entry, as a full path: a name of the register taken in ChartDir (one
// beginning with "\" or "/" as it stands, "\" and "/" alike, names in any case); raises
// EFOpenError naming the full path when there is no such file, or the chart when the entry
// names no file.
std::string ChartFilePath(const std::string& chartName, const std::string& fileName);

// The register value of a chart: file;scale;TLLat;TLLong;BRLat;BRLong; (coordinate edit texts).
std::string RegisterValue(const std::string& fileName, int32_t scale, int32_t tlLat, int32_t tlLong,
                          int32_t brLat, int32_t brLong);

// ---- The main window ----------------------------------------------------------------------------
class TFrm : public widgets::TForm {
  public:
    TFrm();

    // Controls.
    widgets::TPanel* Map;       // the chart panel: the image's size; left, top the scroll offset
    widgets::TImage* Img;       // the chart bitmap
    widgets::TPaintBox* Util;   // takes the mouse; the rubber band is drawn on it
    widgets::TShape* MMark1;    // marker 1 (red circle)
    widgets::TShape* MMark2;    // marker 2 (lime circle)
    widgets::TPanel* InfoList;  // the read-out bar
    widgets::TPanel* P1;        // x of the last left press
    widgets::TPanel* P2;        // y of the last left press
    widgets::TPanel* P3;        // longitude under the mouse
    widgets::TPanel* P4;        // latitude under the mouse
    widgets::TButton* Button1;  // "?"
    widgets::TShape* Shape1;    // frame of marker 1's nudge buttons
    widgets::TShape* Shape3;    // frame of marker 2's nudge buttons
    widgets::TSpeedButton* SpeedButton1;  // marker 1 up, down, left, right
    widgets::TSpeedButton* SpeedButton2;
    widgets::TSpeedButton* SpeedButton3;
    widgets::TSpeedButton* SpeedButton4;
    widgets::TSpeedButton* SpeedButton9;  // marker 2 up, down, left, right
    widgets::TSpeedButton* SpeedButton10;
    widgets::TSpeedButton* SpeedButton11;
    widgets::TSpeedButton* SpeedButton12;
    widgets::TPopupMenu* PopupMenu1;  // the chart's menu
    widgets::TPopupMenu* PopupMenu2;  // the window's menu
    widgets::TMenuItem* Openmap1;
    widgets::TMenuItem* NewMap1;
    widgets::TMenuItem* EditMap1;
    widgets::TMenuItem* Quit1;
    widgets::TMenuItem* ZoomIn1;
    widgets::TMenuItem* ZoomOut1;
    widgets::TMenuItem* ZoomNormal1;
    widgets::TMenuItem* Mark1;
    widgets::TMenuItem* Mark2;
    widgets::TMenuItem* MCal;
    widgets::TMenuItem* Save;
    widgets::TMenuItem* MenuItem1;
    widgets::TMenuItem* MenuItem2;
    widgets::TMenuItem* EditMap2;

    // View fields (position values): the image's top edge, left edge and the spans to the
    // bottom and right edges (LatSpan negative on a north-up chart).
    int32_t LatTop = 0;
    int32_t LongLeft = 0;
    int32_t LatSpan = 0;
    int32_t LongSpan = 0;
    // The bitmap's natural size, noted when the chart was opened (0 before).
    int16_t NormWidth = 0;
    int16_t NormHeight = 0;
    // 0 none; 1 or 2: the next left press on the chart places that marker.
    int16_t MarkMode = 0;
    // The markers' image pixels, in the image's size at the time of placing.
    int16_t Mark1X = 0, Mark1Y = 0, Mark2X = 0, Mark2Y = 0;
    // The positions belonging to the markers: typed in "Calibrate", or the registered corners.
    int32_t Mark1Lat = 0, Mark1Long = 0, Mark2Lat = 0, Mark2Long = 0;
    // 1 when "Calibrate" computed corners that "Save" has not written.
    int16_t CalChanged = 0;
    // The position that "Zoom Normal" keeps in its place in the window: half of LatTop and of
    // LongLeft, set at every opening of a chart.
    int32_t RefLat = 0;
    int32_t RefLong = 0;

    // Event handlers and commands.
    void FormCreate(widgets::TObject* Sender);
    void FormPaint(widgets::TObject* Sender);
    void FormResize(widgets::TObject* Sender);
    void FormCloseQuery(widgets::TObject* Sender, bool& CanClose);
    void FormClose(widgets::TObject* Sender, widgets::TCloseAction& Action);
    void Quit1Click(widgets::TObject* Sender);
    void Load1Click(widgets::TObject* Sender);
    void NewMap1Click(widgets::TObject* Sender);
    void EditMap1Click(widgets::TObject* Sender);
    void ZoomIn1Click(widgets::TObject* Sender);
    void ZoomOut1Click(widgets::TObject* Sender);
    void ZoomNormal1Click(widgets::TObject* Sender);
    void Mark1Click(widgets::TObject* Sender);
    void Mark2Click(widgets::TObject* Sender);
    void MCalClick(widgets::TObject* Sender);
    void SaveClick(widgets::TObject* Sender);
    void UtilMouseDown(widgets::TObject* Sender, widgets::TMouseButton Button,
                       widgets::TShiftState Shift, int32_t X, int32_t Y);
    void UtilMouseMove(widgets::TObject* Sender, widgets::TShiftState Shift, int32_t X, int32_t Y);
    void UtilMouseUp(widgets::TObject* Sender, widgets::TMouseButton Button,
                     widgets::TShiftState Shift, int32_t X, int32_t Y);
    void UtilClick(widgets::TObject* Sender);
    void UtilDblClick(widgets::TObject* Sender);
    void SpeedButton1Click(widgets::TObject* Sender);
    void SpeedButton2Click(widgets::TObject* Sender);
    void SpeedButton3Click(widgets::TObject* Sender);
    void SpeedButton4Click(widgets::TObject* Sender);
    void SpeedButton9Click(widgets::TObject* Sender);
    void SpeedButton10Click(widgets::TObject* Sender);
    void SpeedButton11Click(widgets::TObject* Sender);
    void SpeedButton12Click(widgets::TObject* Sender);
    void Button1Click(widgets::TObject* Sender);

    // The visible width of the chart: the smaller of the client width and the panel's width.
    int16_t UsrWidth() const;
    // The smaller of the client height less the read-out bar and the panel's height.
    int16_t UsrHeight() const;
    // Gives the panel and the paint box the image's size and clamps the scroll offset.
    void UtilSync();
    // Takes the rubber band away.
    void MarkRemove();
    // Image column X -> longitude; image row Y -> latitude (position values).
    int32_t MapLong(int16_t X) const;
    int32_t MapLat(int16_t Y) const;
    // Longitude -> image column; latitude -> image row (low 16 bits of the 32-bit result).
    int16_t ScreenLong(int32_t L) const;
    int16_t ScreenLat(int32_t L) const;

  private:
    bool MarkersPlaced();
    // The corner extrapolation from the marker fields into CurrentChart, then the view fields.
    void Extrapolate();
    void PlaceMarker(widgets::TShape* mark, int16_t x, int16_t y);
    void Nudge(int marker, int dx, int dy);
    void SetImageSize(int32_t w, int32_t h);
};

extern TFrm* Frm;

}  // namespace calibrator

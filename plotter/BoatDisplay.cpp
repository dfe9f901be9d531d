// The boat on the chart: the readouts of the boat and the mark, the boat symbol BoatC, the
// heading line and range rings on the overlay, the chart change when the boat leaves the chart,
// centring with the look-ahead offset, and "Find Boat".
#include <cmath>
#include <string>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Rounding.h"
#include "navcore/ChartRegister.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "plotter/MainWindow.h"

namespace plotter {

namespace {

constexpr const char* kDegree = "\xB0";
// Beyond the shown chart by less than this (thousandths of a nautical mile) the boat stays drawn
// in manual mode.
constexpr int32_t kManualMargin = 2000;
// Course changes (radians) that the smoothed heading of the look-ahead ignores, either way.
constexpr long double kHeadingDeadBand = 0.17L;
constexpr long double kHeadingDeadBandHigh = 6.1131853071795865L;  // 2 pi - 0.17

// The colours of the options dialog's colour grid, index 0 to 15.
constexpr widgets::TColor kGridColours[16] = {
    widgets::clBlack, widgets::clMaroon,  widgets::clGreen, widgets::clOlive,
    widgets::clNavy,  widgets::clPurple,  widgets::clTeal,  widgets::clSilver,
    widgets::clGray,  widgets::clRed,     widgets::clLime,  widgets::clYellow,
    widgets::clBlue,  widgets::clFuchsia, widgets::clAqua,  widgets::clWhite};

// A real in width 4 with 1 decimal.
std::string Fixed41(long double x) {
    return base::FixedText(x, 4, 1);
}

}  // namespace

void TFrm::ShowBoat() {
    using navcore::BoatData;
    // 1. Readouts.
    BoatLonText = navcore::CoordText(BoatData.Lon, false);
    BoatLatText = navcore::CoordText(BoatData.Lat, true);
    BoatSpeedText = Fixed41(BoatData.Speed.Value());
    BoatCourseText = Fixed41(navcore::RadToDeg(BoatData.Course.Value()));
    const long double variation = navcore::RadToDeg(BoatData.Variation.Value());
    if (BoatData.Variation.Value() < 0)
        VariationText = Fixed41(-variation) + kDegree + "W";
    else
        VariationText = Fixed41(variation) + kDegree + "E";
    ShowInfo();

    // 2. The mark follows the boat while none is set.
    if (!MarkSet) {
        MarkPos = BoatData.Position();
    } else {
        const navcore::TBearingDistance bd = navcore::BearingDistance(BoatData.Position(), MarkPos);
        MarkDistText = Fixed41(navcore::ThousandthsToReal(bd.Distance)) + "nm";
        MarkBrgText = navcore::AngleText(bd.Bearing.Value(), kDegree);
        MarkLonText = navcore::CoordText(MarkPos.Lon, false);
        MarkLatText = navcore::CoordText(MarkPos.Lat, true);
        ShowInfo();
    }

    // 3. Redraw due?
    const int32_t since = navcore::SecTimer.TicksSince(BoatData.LastDrawTick);
    if (since < navcore::ShowTime && !BoatData.ForceRedraw) return;
    navcore::SecTimer.GetTicks(BoatData.LastDrawTick);
    BoatData.ForceRedraw = false;

    // 4. The chart: another one when the boat has left it.
    if (!(navcore::InsideChart(BoatData, navcore::CurrentChart) && ChartLoaded)) {
        if (navcore::AutoScrollOn || !ChartLoaded) {
            // A chart that cannot be opened counts as not chosen: the next best is tried.
            if (!LoadBetterChart()) {
                HideBoat();
                return;
            }
            CenterBoat();
            UtilSync();
            BoatData.ForceRedraw = true;
        } else {
            const navcore::TBearingDistance bd =
                navcore::DistanceToChart(BoatData.Position(), navcore::CurrentChart);
            if (bd.Distance >= kManualMargin) {
                HideBoat();
                return;
            }
        }
    }
    if (!ChartLoaded) return;

    // 5. Pixels; nothing more when none of them changed.
    BoatData.ScreenX = WorldConvert->LonToX(BoatData.Lon);
    BoatData.ScreenY = WorldConvert->LatToY(BoatData.Lat);
    const long double reach = static_cast<long double>(BoatData.PixPerNM) * BoatData.RingCount;
    BoatData.HeadX = static_cast<int16_t>(base::Round(std::sin(BoatData.Course.Value()) * reach));
    BoatData.HeadY = static_cast<int16_t>(base::Round(std::cos(BoatData.Course.Value()) * reach));
    if (BoatData.ScreenX == BoatData.DrawnX && BoatData.ScreenY == BoatData.DrawnY &&
        BoatData.HeadX == BoatData.DrawnHeadX && BoatData.HeadY == BoatData.DrawnHeadY)
        return;
    BoatData.DrawnX = BoatData.ScreenX;
    BoatData.DrawnY = BoatData.ScreenY;
    BoatData.DrawnHeadX = BoatData.HeadX;
    BoatData.DrawnHeadY = BoatData.HeadY;
    navcore::SecTimer.GetTicks(BoatData.LastDrawTick);

    // 6. The overlay, the chart following the boat, the symbol.
    // Placed first: the paint of BoatOlay draws its heading line and rings. Only they are drawn
    // anew, and only where they were and are now is repainted: the legs stay as they were drawn.
    BoatData.BoatPlaced = true;
    BoatOlay->Redraw();
    if (navcore::AutoScrollOn) CenterBoat();
    if (BoatColorPending) {
        // The colour of the options' colour grid, which shows "Boat Color".
        if (navcore::BoatColor >= 0 && navcore::BoatColor < 16)
            BoatC->Pen().SetColor(kGridColours[navcore::BoatColor]);
        BoatColorPending = false;
    }
    BoatC->SetLeft(BoatData.ScreenX - BoatC->Width() / 2);
    BoatC->SetTop(BoatData.ScreenY - BoatC->Height() / 2);
    BoatC->SetVisible(true);
    WindowPoint = {static_cast<int16_t>(BoatData.ScreenX + Map->Left()),
                   static_cast<int16_t>(BoatData.ScreenY + Map->Top())};
    // Route following and the trace took the fix already (FixTaken), drawn or not.
}

void TFrm::PaintRings(navcore::TBoatData& Boat, bool Show) {
    if (!ChartLoaded) return;
    if (!Show) {
        // Taken off: the image and the overlay repaint without them.
        if (Boat.RingsShown) Img->Invalidate();
        Boat.RingsShown = false;
        return;
    }
    Boat.RingsShown = true;
    const int16_t r = Boat.PixPerNM;
    const int16_t h = static_cast<int16_t>(r / 2);
    widgets::TCanvas& c = BoatOlay->Canvas();
    c.Pen().SetWidth(1);
    c.Pen().SetColor(BoatC->Pen().Color());
    c.Pen().SetStyle(widgets::psSolid);
    c.Pen().SetMode(widgets::pmCopy);
    c.Brush().SetStyle(widgets::bsClear);

    // The heading line to the point 1.5 nautical miles ahead; its end in the wide range, so that
    // a line leaving the chart keeps its direction (the painter clips it).
    const navcore::TLatLon ahead =
        navcore::DeadReckon(navcore::BoatData.Position(), navcore::BoatData.Course.Value(), 1500);
    const navcore::TPointWide end = WorldConvert->PosToPointWide(ahead);
    c.MoveTo(Boat.ScreenX, Boat.ScreenY);
    c.LineTo(end.X, end.Y);

    c.Pen().SetColor(widgets::clBlack);
    c.Pen().SetMode(widgets::pmNot);
    c.Pen().SetStyle(widgets::psSolid);
    if (!navcore::ShowRings) return;
    const int32_t x = Boat.ScreenX;
    const int32_t y = Boat.ScreenY;
    for (int32_t k = 1; k <= Boat.RingCount; ++k) {
        const int16_t kr = static_cast<int16_t>(k * r);
        c.Ellipse(x - kr, y - kr, x + kr, y + kr);
    }
    c.Pen().SetStyle(widgets::psDot);
    c.Pen().SetMode(widgets::pmCopy);
    for (int32_t k = 1; k <= Boat.RingCount; ++k) {
        const int16_t kr = static_cast<int16_t>(k * r);
        c.Ellipse(x + kr - h, y + kr - h, x - kr + h, y - kr + h);
    }
}

void TFrm::HideBoat() {
    if (!BoatC->Visible()) return;
    // Not placed any more: the overlay's next paint draws no heading line or rings for it.
    navcore::BoatData.BoatPlaced = false;
    PaintRings(navcore::BoatData, false);
    BoatOlay->Invalidate();
    BoatC->SetVisible(false);
}

void TFrm::CenterBoat() {
    using navcore::BoatData;
    if (!navcore::InsideChart(BoatData, navcore::CurrentChart) || !ChartLoaded) return;
    const int32_t bx = WorldConvert->LonToX(BoatData.Lon);
    const int32_t by = WorldConvert->LatToY(BoatData.Lat);
    WindowPoint = {static_cast<int16_t>(bx + Map->Left()), static_cast<int16_t>(by + Map->Top())};
    const int32_t usrW = UsrWidth();
    const int32_t usrH = UsrHeight();
    int16_t left = static_cast<int16_t>(usrW / 2 - bx);
    int16_t top = static_cast<int16_t>(usrH / 2 - by);
    if (navcore::AutoOffset && BoatData.Speed.Value() >= 1.0L) LookAheadOffset(left, top);
    if (left > 0)
        left = 0;
    else if (Map->Width() + left < usrW)
        left = static_cast<int16_t>(usrW - Map->Width());
    if (top > 0)
        top = 0;
    else if (Map->Height() + top < usrH)
        top = static_cast<int16_t>(usrH - Map->Height());
    Map->SetLeft(left);
    Map->SetTop(top);
}

void TFrm::LookAheadOffset(int16_t& Left, int16_t& Top) {
    const base::Real48& course = navcore::BoatData.Course;
    base::Real48 d = course.Value() - SmoothHeading.Value();
    navcore::NormalizeAngle(d);
    if (d.Value() > kHeadingDeadBand && d.Value() < kHeadingDeadBandHigh) {
        base::Real48 heading = course;
        navcore::NormalizeAngle(heading);
        SmoothHeading = heading;
    }
    const long double a = SmoothHeading.Value();
    Left = static_cast<int16_t>(Left - base::Round(std::sin(a) * LookAheadPixels));
    Top = static_cast<int16_t>(Top + base::Round(std::cos(a) * LookAheadPixels));
}

void TFrm::NFBClick(TObject*) {
    if (!navcore::InsideChart(navcore::BoatData, navcore::CurrentChart) && LoadBetterChart())
        UtilSync();
    CenterBoat();
    ShowBoat();
}

// The overlay's paint: the route's legs.
void TFrm::OlayPaint(TObject*) {
    if (RouteControl) RouteControl->PaintLegs();
}

// The paint over the overlay: the heading line and rings of a placed boat, and the measuring line
// while one is drawn.
void TFrm::BoatOlayPaint(TObject*) {
    if (navcore::BoatData.BoatPlaced) PaintRings(navcore::BoatData, true);
    if (LineShown != 0) PaintMeasureLine();  // a measuring line outlives the repaint
}

}  // namespace plotter

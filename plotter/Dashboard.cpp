// The info line and the dashboard: ShowInfo fills the visible one from the display texts and the
// route status, draws the steering indicator and the status lights, and then gives the autopilot
// and the status line their turn. Every control is touched only when what it shows changes, so
// a refresh with nothing new (a mouse move, a fix at anchor) repaints nothing.
#include "plotter/Dashboard.h"

#include <string>

#include "base/DateTime.h"
#include "base/Rounding.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "plotter/Autopilot.h"
#include "plotter/MainWindow.h"

namespace plotter {

namespace {

constexpr const char* kDegree = "\xB0";
constexpr const char* kSteerTemplate = ">>>>>>>>>>____||____<<<<<<<<<<";

// Each setter leaves the control alone when it already shows what it is given: the form kit's
// setters repaint (and lay out the parent) whether or not anything changed.
template <class C>
void Put(C* c, const std::string& text) {
    if (c->Caption() != text) c->SetCaption(text);
}
template <class C>
void ShowIf(C* c, bool visible) {
    if (c->Visible() != visible) c->SetVisible(visible);
}
template <class C>
void Paint(C* c, widgets::TColor color) {
    if (c->Color() != color) c->SetColor(color);
}

// A status light: "<name> ON" on button face, or "<name> OFF" in white on red.
void ShowOnOff(widgets::TLabel* label, const std::string& name, bool on) {
    Paint(label, on ? widgets::clBtnFace : widgets::clRed);
    label->Font().SetColor(on ? widgets::clBlack : widgets::clWhite);
    Put(label, name + (on ? " ON" : " OFF"));
}

// The value panels of the info line: lowered, bold black text.
widgets::TPanel* InfoValue(widgets::TPanel* parent, const char* name, const char* design,
                           int32_t left, int32_t width, bool rightJustify) {
    auto* p = new widgets::TPanel(parent);
    p->setObjectName(name);
    p->SetBounds(left, 1, width, 13);
    p->SetBevelOuter(widgets::bvLowered);
    p->Font().SetColor(widgets::clBlack);
    p->Font().SetStyle(widgets::fsBold);
    if (rightJustify) p->SetAlignment(widgets::taRightJustify);
    p->SetCaption(design);
    return p;
}

widgets::TLabel* Label(QWidget* parent, const char* name, const std::string& caption, int32_t left,
                       int32_t top, const std::string& hint = "") {
    auto* l = new widgets::TLabel(parent);
    if (name != nullptr) l->setObjectName(name);
    l->SetBounds(left, top, 40, 13);
    l->SetCaption(caption);
    if (!hint.empty()) l->SetHint(hint);
    return l;
}

}  // namespace

std::string SteerHint(const markers::TRouteStatus& status) {
    long double d = navcore::RadToDeg(status.COG.Value() - status.BRG.Value());
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    long double v = 0.2L * d + 0.2L * status.XTE;
    if (v > 10) v = 10;
    if (v < -10) v = -10;
    const int32_t k = base::Round(v + 11);
    return std::string(kSteerTemplate).substr(static_cast<std::size_t>(k - 1), 10);
}

void TFrm::BuildDashboard() {
    using namespace widgets;
    // The info line, from the left: status, boat position, course, speed, help; the route panel
    // on the right.
    ILBlat = InfoValue(InfoList, "ILBlat",
                       "00\xB0"
                       "00.000 N",
                       34, 84, true);
    ILBlong = InfoValue(InfoList, "ILBlong",
                        "000\xB0"
                        "00.000 E",
                        120, 90, true);
    ILBhead = InfoValue(InfoList, "ILBhead", "0.0\xB0", 212, 44, true);
    ILBspeed = InfoValue(InfoList, "ILBspeed", "0.0kt", 258, 48, true);
    Button2->SetLeft(308);
    ILRteHINT = InfoValue(ILRTEB, "ILRteHINT", "____||____", 2, 84, false);
    ILRteHINT->Font().SetSize(7);  // the bars' underscores stay inside the 15-pixel line
    Label(ILRTEB, nullptr, " BRG", 88, 1);
    ILRteBRG = InfoValue(ILRTEB, "ILRteBRG", "", 116, 40, true);
    Label(ILRTEB, nullptr, "\xB0 ", 157, 1);
    Label(ILRTEB, nullptr, " XTE", 166, 1);
    ILRteXTE = InfoValue(ILRTEB, "ILRteXTE", "", 194, 44, true);
    Label(ILRTEB, nullptr, "NM ", 240, 1);

    // The GPS box.
    DBGPSB->SetBounds(2, 2, 107, 112);
    auto gpsRow = [this](const char* name, const char* design, int32_t top, const char* fixed,
                         const char* hint, const char* unit) {
        TLabel* value = Label(DBGPSB, name, design, fixed[0] != 0 ? 34 : 6, top);
        TLabel* caption = Label(DBGPSB, nullptr, fixed, 4, top, hint);
        if (fixed[0] == 0) caption->SetHint("");
        value->SetHint(hint);
        auto find = [this](TObject* s) { NFBClick(s); };
        value->OnDblClick = find;
        caption->OnDblClick = find;
        if (unit[0] != 0) Label(DBGPSB, nullptr, unit, 90, top)->OnDblClick = find;
        return value;
    };
    DBBLat = gpsRow("DBBLat",
                    "00\xB0"
                    "00.000 N",
                    14, "", "Latitude", "");
    DBBLong = gpsRow("DBBLong",
                     "000\xB0"
                     "00.000 E",
                     28, "", "Longitude", "");
    DBBhead = gpsRow("DBBhead", "0.0", 42, "COG", "Course Over Ground", "\xB0");
    DBBspeed = gpsRow("DBBspeed", "0.0", 56, "SOG", "Speed over ground", "kt");
    DBBMErr = gpsRow("DBBMErr", "0.0\xB0W", 70, "MagE", "Magnetic error", "");
    DBBdt = gpsRow("DBBdt", "00/01/01 00:00:00", 90, "", "Universal Time Cordinated", "");
    Label(DBGPSB, nullptr, "UTC", 4, 84, "Universal Time Cordinated");
    DBBdt->SetTop(96);
    DBBdt->Font().SetSize(7);  // date and time within the box's width

    // The route box.
    DBRTEB->SetBounds(2, 116, 107, 190);
    auto routeRow = [this](const char* name, const char* design, int32_t top, const char* fixed,
                           const char* hint, const char* unit) {
        TLabel* value = Label(DBRTEB, name, design, fixed[0] != 0 ? 40 : 6, top, hint);
        if (fixed[0] != 0) Label(DBRTEB, nullptr, fixed, 4, top, hint);
        if (unit[0] != 0) Label(DBRTEB, nullptr, unit, 90, top);
        return value;
    };
    DBRtName = routeRow("DBRtName", "None", 14, "", "Route name", "");
    DBRteWPID = routeRow("DBRteWPID", "WP: 0", 28, "", "Waypoint Id", "");
    DBRteCRS = routeRow("DBRteCRS", "000.0", 44, "CRS", "Course", "\xB0");
    DBRteXTE = routeRow("DBRteXTE", "0.00", 58, "XTE", "Crosstrack Error", "NM");
    DBRteBRG = routeRow("DBRteBRG", "000.0", 72, "BRG", "Bearing", "\xB0");
    DBRteRNG = routeRow("DBRteRNG", "0.00", 86, "RNG", "Range to next waypoint", "NM");
    DBRteTTG = routeRow("DBRteTTG", "00:00:00", 100, "TTG", "Time  to next waypoint", "");
    DBRteTRNG = routeRow("DBRteTRNG", "0.00", 114, "TRNG", "Total range left", "NM");
    DBRteTTTG = routeRow("DBRteTTTG", "00:00:00", 128, "TTTG", "Total time left", "");
    DBRteNEXT = routeRow("DBRteNEXT", "000.0", 142, "NEXT", "Next Bearing", "\xB0");
    DBRteHINT = new TPanel(DBRTEB);
    DBRteHINT->setObjectName("DBRteHINT");
    DBRteHINT->SetBounds(3, 160, 101, 26);
    DBRteHINT->SetBevelOuter(bvLowered);
    DBRteHINT->Font().SetSize(14);
    DBRteHINT->Font().SetStyle(fsBold);
    DBRteHINT->SetCaption("____||____");
    DBRteHINT->SetHint("Steering Indicator");
    DBRTEB->SetVisible(false);

    // The mark or the cursor.
    GroupBox2->SetBounds(2, 308, 107, 72);
    DBClat = Label(GroupBox2, "DBClat",
                   "00\xB0"
                   "00.000 N",
                   6, 14);
    DBClong = Label(GroupBox2, "DBClong",
                    "000\xB0"
                    "00.000 E",
                    6, 28);
    DBChead = Label(GroupBox2, "DBChead", "0.0\xB0", 6, 42);
    DBCspeed = Label(GroupBox2, "DBCspeed", "0.0nm", 6, 56);

    // The status lights, each the width of the box.
    StatBox->SetBounds(2, 382, 107, 62);
    int32_t top = 14;
    for (TLabel* light : {DBI_AUTO, DBI_TRACE, DBI_PILOT}) {
        light->SetAutoSize(false);
        light->SetAlignment(taCenter);
        light->SetBounds(3, top, 101, 14);
        top += 15;
    }
    DBI_AUTO->SetCaption("AUTOMATIC ?");
    DBI_TRACE->SetCaption("TRACE ?");
    Button1->SetBounds(76, 2, 30, 20);
    Button1->BringToFront();
}

void TFrm::ShowInfo() {
    RefreshInfo();
    // 3. The autopilot, 4. the status line.
    AutopilotStep(AutoPilot1->Checked(), RouteFollowing(), RouteStatus, pilotPort_.get());
    UpdateError();
}

void TFrm::RefreshInfo() {
    const bool following = RouteFollowing();
    if (following) {
        // Like with like: the course over ground made magnetic with the variation that made the
        // leg's bearings magnetic.
        base::Real48 cog = navcore::BoatData.Course.Value() - navcore::BoatData.Variation.Value();
        navcore::NormalizeAngle(cog);
        RouteStatus.COG = cog;
    }
    const bool alarm = following && RouteXteAlarm();

    // 1. The info line.
    if (InfoList->Visible()) {
        Put(ILBlong, BoatLonText.str());
        Put(ILBlat, BoatLatText.str());
        Put(ILBhead, BoatCourseText.str() + kDegree);
        Put(ILBspeed, BoatSpeedText.str() + "kt");
        if (following) {
            ShowIf(ILRTEB, true);
            Put(ILRteBRG, navcore::AngleText(RouteStatus.BRG.Value(), ""));
            Put(ILRteXTE, navcore::RealText52(RouteStatus.XTE, ""));
            Paint(ILRteXTE, alarm ? widgets::clRed : widgets::clBtnFace);
            Put(ILRteHINT, SteerHint(RouteStatus));
        } else {
            ShowIf(ILRTEB, false);
            ActivateRoute1->SetChecked(false);
        }
    }

    // 2. The dashboard.
    if (DashBoard->Visible()) {
        Put(DBBLong, BoatLonText.str());
        Put(DBBLat, BoatLatText.str());
        Put(DBBhead, BoatCourseText.str());
        Put(DBBspeed, BoatSpeedText.str());
        Put(DBClong, MarkLonText.str());
        Put(DBClat, MarkLatText.str());
        Put(DBChead, MarkBrgText.str());
        Put(DBCspeed, MarkDistText.str());
        // No time before the first fix or dead-reckoning step.
        const base::TDateTime fix = navcore::BoatData.FixTime;
        Put(DBBdt, fix == 0 ? std::string() : base::DateTimeToStr(fix));
        Put(DBBMErr, VariationText.str());
        if (!RouteEditing) {
            ShowOnOff(DBI_AUTO, "AUTOMATIC", navcore::AutoScrollOn);
        } else {
            Paint(DBI_AUTO, widgets::clAqua);
            DBI_AUTO->Font().SetColor(widgets::clBlack);
            Put(DBI_AUTO, "ROUTE EDITOR");
        }
        ShowOnOff(DBI_TRACE, "TRACE", TraceStart1->Checked());
        if (following) {
            ShowOnOff(DBI_PILOT, "AUTOPILOT", AutoPilot1->Checked());
            ShowIf(DBRTEB, true);
            Put(DBRteBRG, navcore::AngleText(RouteStatus.BRG.Value(), ""));
            Put(DBRteRNG, navcore::RealText52(RouteStatus.RNG, ""));
            Put(DBRteCRS, navcore::AngleText(RouteStatus.CRS.Value(), ""));
            Put(DBRteXTE, navcore::RealText52(RouteStatus.XTE, ""));
            Paint(DBRteXTE, alarm ? widgets::clRed : widgets::clBtnFace);
            Put(DBRteTRNG, navcore::RealText52(RouteStatus.TRNG, ""));
            Put(DBRteTTG, navcore::SecondsText(RouteStatus.TTG));
            Put(DBRteTTTG, navcore::SecondsText(RouteStatus.TTTG));
            Put(DBRteNEXT, navcore::AngleText(RouteStatus.NEXT.Value(), ""));
            Put(DBRteHINT, SteerHint(RouteStatus));
            Put(DBRtName, RouteNameText());
            base::ShortString<80> target = RouteTargetText();
            if (target.empty()) {
                DBRteWPID->Font().SetSize(10);
                DBRteWPID->Font().SetStyle(widgets::fsBold);
                Put(DBRteWPID, "WP: " + std::to_string(RouteStatus.WPID));
            } else {
                DBRteWPID->Font().SetStyle(0);
                DBRteWPID->Font().SetSize(8);
                Put(DBRteWPID, target.str());
            }
        } else {
            ShowIf(DBRTEB, false);
            ActivateRoute1->SetChecked(false);
            Paint(DBI_PILOT, widgets::clBtnFace);
            DBI_PILOT->Font().SetColor(widgets::clBlack);
            Put(DBI_PILOT, "");
        }
    }
}

void TFrm::DashShowUpdate() {
    ShowIf(DashBoard, navcore::ShowDashboard);
    ShowIf(InfoList, !navcore::ShowDashboard);
    UtilSync();
    // The display just shown still holds what it showed when it was hidden.
    RefreshInfo();
}

}  // namespace plotter

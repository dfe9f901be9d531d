// The info line and the dashboard: ShowInfo fills the visible one from the display texts and the
// route status, draws the steering indicator and the status lights, and then gives the autopilot
// and the status line their turn. Every control is touched only when what it shows changes, so
// a refresh with nothing new (a mouse move, a fix at anchor) repaints nothing.
#include "plotter/Dashboard.h"

#include <QFontMetrics>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

// The dashboard's least box width (the old platform's, in its font) and the room kept inside the
// boxes: between columns, at the right edge, around the indicator's and the lights' texts.
constexpr int32_t kBoxWidth = 107;
constexpr int32_t kGap = 3;
constexpr int32_t kRightRoom = 4;
constexpr int32_t kHintPad = 3;
constexpr int32_t kLightPad = 4;

// The widest texts of the coordinates, and of the figures in thousandths of a mile (six
// characters, a minus sign for a cross-track error to port); "0" stands for any digit.
constexpr const char* kLatWidest =
    "00\xB0"
    "00.000 N";
constexpr const char* kLatWidestS =
    "00\xB0"
    "00.000 S";
constexpr const char* kLonWidest =
    "000\xB0"
    "00.000 W";
constexpr const char* kLonWidestE =
    "000\xB0"
    "00.000 E";
constexpr std::initializer_list<const char*> kDistance = {"000000", "-00000"};

// Pixels of the widest of the texts in the font, each "0" standing for any digit.
int32_t Widest(const widgets::TFont& font, std::initializer_list<std::string> texts) {
    const QFontMetrics m(widgets::ToQFont(font.Data()));
    int32_t most = 0;
    for (const std::string& pattern : texts)
        for (char d = '0'; d <= '9'; ++d) {
            std::string t = pattern;
            std::replace(t.begin(), t.end(), '0', d);
            const QString q = widgets::ToQt(t);
            most = std::max({most, static_cast<int32_t>(m.horizontalAdvance(q)),
                             static_cast<int32_t>(m.boundingRect(q).width())});
        }
    return most;
}

// The date and time as the UTC field shows them, every digit a "0".
std::string DateTimePattern() {
    std::string t =
        base::DateTimeToStr(base::EncodeDate(2000, 12, 28) + base::EncodeTime(23, 59, 59, 0));
    for (char& c : t)
        if (c >= '0' && c <= '9') c = '0';
    return t;
}

// A row of a dashboard box: the caption on the left (none for the coordinates, names and
// texts), the value and the unit; Widest is the pixels of the widest text the value shows.
struct TRow {
    widgets::TLabel* Caption = nullptr;
    widgets::TLabel* Value = nullptr;
    widgets::TLabel* Unit = nullptr;
    int32_t Widest = 0;
    bool Bounded = true;  // no text the value shows is wider than Widest, and it has no colour
};

// Adds a row to rows (its labels at the left until PlaceRows puts them in their columns); the
// value label.
widgets::TLabel* Add(std::vector<TRow>& rows, QWidget* box, const char* name, const char* design,
                     int32_t top, const char* caption, const char* hint, const char* unit,
                     std::initializer_list<const char*> widest) {
    TRow r;
    if (caption[0] != 0) r.Caption = Label(box, nullptr, caption, 4, top, hint);
    r.Value = Label(box, name, design, 6, top, hint);
    if (unit[0] != 0) r.Unit = Label(box, nullptr, unit, 6, top);
    r.Widest = Widest(r.Value->Font(), {design});
    for (const char* t : widest)
        r.Widest = std::max(r.Widest, Widest(r.Value->Font(), {t}));
    rows.push_back(r);
    return r.Value;
}

// Adds the two rows of a position at the top of a box, latitude above longitude; their values.
std::pair<widgets::TLabel*, widgets::TLabel*> AddPosition(std::vector<TRow>& rows, QWidget* box,
                                                          const char* latName, const char* lonName,
                                                          const char* latHint,
                                                          const char* lonHint) {
    widgets::TLabel* lat = Add(rows, box, latName, kLatWidest, 14, "", latHint, "", {kLatWidestS});
    widgets::TLabel* lon = Add(rows, box, lonName, kLonWidestE, 28, "", lonHint, "", {kLonWidest});
    return {lat, lon};
}

// Puts the rows' values in a column right of the widest caption (at valueLeft at least) and the
// units in a column right of the widest value that has one; values without a caption start at
// the left. The width the box needs for them.
int32_t PlaceRows(const std::vector<TRow>& rows, int32_t valueLeft) {
    for (const TRow& r : rows)
        if (r.Caption != nullptr) valueLeft = std::max(valueLeft, 4 + r.Caption->Width() + kGap);
    int32_t unitLeft = 0;
    for (const TRow& r : rows)
        if (r.Unit != nullptr) unitLeft = std::max(unitLeft, valueLeft + r.Widest + kGap);
    int32_t need = 0;
    for (const TRow& r : rows) {
        const int32_t left = r.Caption != nullptr ? valueLeft : r.Value->Left();
        r.Value->SetLeft(left);
        // A value of bounded width keeps the width of its widest text: a new figure then neither
        // measures its text nor moves the label's edge.
        if (r.Bounded) {
            r.Value->SetAutoSize(false);
            r.Value->SetWidth(r.Widest);
        }
        int32_t right = left + r.Widest;
        if (r.Unit != nullptr) {
            r.Unit->SetLeft(unitLeft);
            right = unitLeft + r.Unit->Width();
        }
        need = std::max(need, right + kRightRoom);
    }
    return need;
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

    // The dashboard's boxes: rows of a caption on the left, the value and a unit, in columns as
    // wide as the widest text each control can show in the font it is drawn in, so that every
    // figure, the steering indicator and every light is whole whatever font the system gives.
    std::vector<TRow> gps;
    std::tie(DBBLat, DBBLong) =
        AddPosition(gps, DBGPSB, "DBBLat", "DBBLong", "Latitude", "Longitude");
    DBBhead =
        Add(gps, DBGPSB, "DBBhead", "0.0", 42, "COG", "Course Over Ground", "\xB0", {"000.0"});
    DBBspeed = Add(gps, DBGPSB, "DBBspeed", "0.0", 56, "SOG", "Speed over ground", "kt", {"000.0"});
    DBBMErr = Add(gps, DBGPSB, "DBBMErr", "0.0\xB0W", 70, "MagE", "Magnetic error", "",
                  {"000.0\xB0W",
                   "000.0\xB0"
                   "E"});
    Label(DBGPSB, nullptr, "UTC", 4, 84, "Universal Time Cordinated");
    // The date and time in small type below their caption.
    DBBdt = Label(DBGPSB, "DBBdt", "00/01/01 00:00:00", 6, 97, "Universal Time Cordinated");
    DBBdt->Font().SetSize(7);
    gps.push_back({nullptr, DBBdt, nullptr, Widest(DBBdt->Font(), {DateTimePattern()})});
    // Every label of the GPS box, as the box itself, finds the boat.
    for (TLabel* l : DBGPSB->findChildren<TLabel*>())
        l->OnDblClick = [this](TObject* s) { NFBClick(s); };

    std::vector<TRow> route;
    // The route's name and a waypoint's text (up to 40 characters) show as far as the box goes.
    DBRtName = Add(route, DBRTEB, "DBRtName", "None", 14, "", "Route name", "", {"None"});
    route.back().Bounded = false;
    DBRteWPID = Add(route, DBRTEB, "DBRteWPID", "WP: 0", 28, "", "Waypoint Id", "", {});
    route.back().Bounded = false;
    {
        // "WP: " and the number in bold 10-point type (a waypoint's text is in smaller type).
        TFont wp;
        wp.SetSize(10);
        wp.SetStyle(fsBold);
        route.back().Widest = Widest(wp, {"WP: 00000", "WP: -00000"});
    }
    DBRteCRS = Add(route, DBRTEB, "DBRteCRS", "000.0", 44, "CRS", "Course", "\xB0", {"000.0"});
    DBRteXTE =
        Add(route, DBRTEB, "DBRteXTE", "0.00", 58, "XTE", "Crosstrack Error", "NM", kDistance);
    route.back().Bounded = false;  // coloured as its text is wide (red in an alarm)
    DBRteBRG = Add(route, DBRTEB, "DBRteBRG", "000.0", 72, "BRG", "Bearing", "\xB0", {"000.0"});
    DBRteRNG = Add(route, DBRTEB, "DBRteRNG", "0.00", 86, "RNG", "Range to next waypoint", "NM",
                   kDistance);
    DBRteTTG = Add(route, DBRTEB, "DBRteTTG", "00:00:00", 100, "TTG", "Time  to next waypoint", "",
                   {"0000:00:00"});
    DBRteTRNG =
        Add(route, DBRTEB, "DBRteTRNG", "0.00", 114, "TRNG", "Total range left", "NM", kDistance);
    DBRteTTTG = Add(route, DBRTEB, "DBRteTTTG", "00:00:00", 128, "TTTG", "Total time left", "",
                    {"0000:00:00"});
    DBRteNEXT =
        Add(route, DBRTEB, "DBRteNEXT", "000.0", 142, "NEXT", "Next Bearing", "\xB0", {"000.0"});
    DBRteHINT = new TPanel(DBRTEB);
    DBRteHINT->setObjectName("DBRteHINT");
    DBRteHINT->SetBevelOuter(bvLowered);
    DBRteHINT->Font().SetSize(14);
    DBRteHINT->Font().SetStyle(fsBold);
    DBRteHINT->SetCaption("____||____");
    DBRteHINT->SetHint("Steering Indicator");
    DBRTEB->SetVisible(false);

    // The mark or the cursor.
    std::vector<TRow> mark;
    std::tie(DBClat, DBClong) = AddPosition(mark, GroupBox2, "DBClat", "DBClong", "", "");
    DBChead = Add(mark, GroupBox2, "DBChead", "0.0\xB0", 42, "", "", "", {"000.0\xB0"});
    DBCspeed = Add(mark, GroupBox2, "DBCspeed", "0.0nm", 56, "", "", "", {"00000.0nm"});

    // The status lights, each the width of the box.
    int32_t lights = 0;
    for (TLabel* light : {DBI_AUTO, DBI_TRACE, DBI_PILOT}) {
        light->SetAutoSize(false);
        light->SetAlignment(taCenter);
        lights =
            std::max(lights, Widest(light->Font(), {"AUTOMATIC OFF", "AUTOMATIC ON", "AUTOMATIC ?",
                                                    "ROUTE EDITOR", "TRACE OFF", "AUTOPILOT OFF"}));
    }

    // One width for the four boxes: the widest that any of them needs.
    const int32_t hint = Widest(DBRteHINT->Font(), {">>>>>>>>>>", "<<<<<<<<<<", "____||____"});
    const int32_t boxWidth =
        std::max({kBoxWidth, PlaceRows(gps, 34), PlaceRows(route, 40), PlaceRows(mark, 6),
                  3 + hint + 2 * kHintPad + 3, 3 + lights + 2 * kLightPad + 3});
    DashBoard->SetWidth(boxWidth + 4);
    DBGPSB->SetBounds(2, 2, boxWidth, 112);
    DBRTEB->SetBounds(2, 116, boxWidth, 190);
    DBRteHINT->SetBounds(3, 160, boxWidth - 6, 26);
    GroupBox2->SetBounds(2, 308, boxWidth, 72);
    StatBox->SetBounds(2, 382, boxWidth, 62);
    int32_t top = 14;
    for (TLabel* light : {DBI_AUTO, DBI_TRACE, DBI_PILOT}) {
        light->SetBounds(3, top, boxWidth - 6, 14);
        top += 15;
    }
    DBI_AUTO->SetCaption("AUTOMATIC ?");
    DBI_TRACE->SetCaption("TRACE ?");
    Button1->SetBounds(boxWidth - 31, 2, 30, 20);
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

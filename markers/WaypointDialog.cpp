/*
 * Edits one waypoint of a route, or several selected ones together, through a single modal dialog.
 * The route control's commands fill the fields, run the dialog and go on only when its outcome is
 * 1. Update first turns the texts into plain values and closes the dialog only if they all
 * convert; a separate function then merges those values into a copy of each waypoint, which the
 * marker takes back. The texts last put into the speed and limit fields are remembered, so that an
 * untouched field does not overwrite a stored value it could not show exactly.
 */
#include "markers/WaypointDialog.h"

#include <algorithm>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Rounding.h"
#include "markers/RouteControl.h"
#include "navcore/Coords.h"
#include "navcore/Prompts.h"

namespace markers {

using namespace widgets;

TRteEdFrm* RteEdFrm = nullptr;

namespace {

TLabel* MakeLabel(QWidget* parent, int32_t left, int32_t top, const std::string& caption) {
    auto* l = new TLabel(parent);
    l->SetLeft(left);
    l->SetTop(top);
    l->Font().SetName("MS Sans Serif");
    l->Font().SetStyle(fsBold);
    l->SetCaption(caption);
    l->SetHelpContext(kWaypointHelp);
    return l;
}

TMaskEdit* MakeField(QWidget* parent, int32_t left, int32_t top, int32_t width,
                     const std::string& mask, int32_t maxLength, const std::string& text) {
    auto* e = new TMaskEdit(parent);
    e->SetBounds(left, top, width, 21);
    e->SetEditMask(mask);
    e->SetMaxLength(maxLength);
    e->Font().SetName("MS Sans Serif");
    e->SetHelpContext(kWaypointHelp);
    e->SetText(text);
    return e;
}

}  // namespace

int32_t WaypointFieldInt(const std::string& text, std::string_view mask, const std::string& field) {
    // Checked before the conversion, so that a half-typed number is reported as incomplete rather
    // than as not whole.
    RequireComplete(mask, text, field);
    int32_t v = 0;
    if (!base::TryStrToInt(text, v))
        throw base::EConvertError(field + ": '" + text + "' is not a whole number.");
    return v;
}

int32_t WaypointFieldCoord(const std::string& text, bool isLat, const std::string& field) {
    RequireComplete(kWaypointCoordMask, text, field);
    // The range and hemisphere checks work on the typed text; only a position that passes them
    // becomes a signed value. "05430500S" gives 54 degrees and 30500 thousandths of a minute, so
    // -(54 * 60000 + 30500) = -3270500.
    return navcore::UnpackCoord(navcore::TypedTextToPacked(text, isLat, field));
}

std::string WaypointSpeedText(const base::Real48& speed) {
    const long double t = speed.Value() * 10;
    // Both ends are tested before rounding, so the text has no sign and no fourth digit: 12.34
    // knots gives 123.4 and "123", while 120 knots gives 1200 and shows as "999".
    const int32_t tenths = !(t > 0) ? 0 : t >= 999 ? 999 : base::Round(t);
    return navcore::IntToPadded(tenths, '0', 3);
}

std::string WaypointXteText(int32_t xte) {
    // A limit outside the four digits is shown at the nearest end: 12000 as "9999", a negative one
    // as "0000".
    return navcore::IntToPadded(std::clamp<int32_t>(xte, 0, 9999), '0', 4);
}

TRteEdFrm::TRteEdFrm() {
    setObjectName("RteEdFrm");
    SetCaption("Waypoint Edit");
    SetBorderStyle(bsDialog);
    // No border icons: only the dialog's buttons close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetPosition(poScreenCenter);
    // Wider than the old platform's form: its font here cut the hemisphere letter and units.
    SetClientWidth(320);
    SetClientHeight(167);
    SetHelpContext(kWaypointHelp);

    Panel1 = new TPanel(this);
    Panel1->SetBounds(0, 0, 318, 123);
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetHelpContext(kWaypointHelp);

    PosGroup = new TGroupBox(Panel1);
    PosGroup->SetBounds(2, 1, 160, 88);
    PosGroup->SetCaption("Position");
    PosGroup->SetHelpContext(kWaypointHelp);
    Label6 = MakeLabel(PosGroup, 8, 26, "Lat");
    Label8 = MakeLabel(PosGroup, 8, 59, "Long");
    // The length 12 counts the mask's own characters (degree sign, point, blank), while the text
    // passed in has only the nine typed ones. The 7 and 8 of the speed and limit fields count
    // their units in the same way.
    RTLat = MakeField(PosGroup, 40, 24, 112, kWaypointCoordMask, 12, "00000000N");
    RTLong = MakeField(PosGroup, 40, 56, 112, kWaypointCoordMask, 12, "00000000E");

    GroupBox2 = new TGroupBox(Panel1);
    GroupBox2->SetBounds(162, 1, 153, 88);
    GroupBox2->SetHelpContext(kWaypointHelp);
    Label1 = MakeLabel(GroupBox2, 8, 28, "Speed");
    Label2 = MakeLabel(GroupBox2, 8, 59, "XTE Max");
    RTSpeed = MakeField(GroupBox2, 70, 24, 75, kWaypointSpeedMask, 7, "000");
    RTXTE = MakeField(GroupBox2, 70, 56, 75, kWaypointXteMask, 8, "0000");

    RTText = new TEdit(Panel1);
    RTText->SetBounds(4, 93, 311, 21);
    RTText->SetMaxLength(static_cast<int32_t>(kWaypointTextMax));
    RTText->Font().SetName("MS Dialog Light");
    RTText->SetHelpContext(kWaypointHelp);

    Panel2 = new TPanel(this);
    Panel2->SetBounds(0, 128, 320, 39);
    Panel2->SetBevelOuter(bvLowered);
    Panel2->SetAlign(alBottom);
    Panel2->SetHelpContext(kWaypointHelp);

    Button1 = new TButton(Panel2);
    Button1->SetBounds(40, 5, 89, 29);
    Button1->SetCaption("Update");
    Button1->SetDefault(true);
    Button1->SetHelpContext(kWaypointHelp);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = new TButton(Panel2);
    Button2->SetBounds(190, 5, 89, 29);
    Button2->SetCaption("Cancel");
    Button2->SetCancel(true);
    Button2->SetHelpContext(kWaypointHelp);
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
}

void TRteEdFrm::FillFrom(const TWaypoint& w) {
    RTLat->SetText(navcore::PackedToEditText(navcore::PackCoord(w.Lat), true));
    RTLong->SetText(navcore::PackedToEditText(navcore::PackCoord(w.Lon), false));
    // Remembered for ConvertFields: a stored 12000 shows as "9999", and Update with that text
    // untouched leaves 12000 in place.
    xteShown_ = WaypointXteText(w.XteMax);
    RTXTE->SetText(xteShown_);
    speedShown_ = WaypointSpeedText(w.Speed);
    RTSpeed->SetText(speedShown_);
    RTText->SetText(w.Text.str());
    // The same form serves both commands, so a group hidden by an earlier FillNeutral must be
    // shown again.
    PosGroup->SetVisible(true);
}

void TRteEdFrm::FillNeutral() {
    RTLat->SetText("00000000N");
    RTLong->SetText("00000000E");
    xteShown_.clear();  // a neutral field is never "kept": 0 leaves each waypoint's own value
    speedShown_.clear();
    RTXTE->SetText(navcore::IntToPadded(0, '0', 4));
    RTSpeed->SetText(navcore::IntToPadded(0, '0', 3));
    RTText->SetText("");
    SetCaption("Waypoint : Multiedit");
    // Hiding the group also makes ConvertFields skip the position, so the zeros above are not
    // read.
    PosGroup->SetVisible(false);
}

uint8_t TRteEdFrm::Execute() {
    // Reset for each showing; otherwise a close without a button could return the 1 of an earlier
    // Update.
    Outcome = 3;
    ShowModal();
    return Outcome;
}

void TRteEdFrm::ConvertFields() {
    // Collected in a local and copied to Values at the end, so an exception from any field leaves
    // Values as it was.
    TWaypointFields f;
    if (PosGroup->Visible()) {
        f.Lat = WaypointFieldCoord(RTLat->Text(), true, "Latitude");
        f.Lon = WaypointFieldCoord(RTLong->Text(), false, "Longitude");
    }
    const std::string speed = RTSpeed->Text();
    // The texts are compared, not the numbers, since the text may be a rounded or limited form of
    // the stored speed. Retyping the same digits also counts as kept.
    f.SpeedKept = !speedShown_.empty() && speed == speedShown_;
    f.Tenths = WaypointFieldInt(speed, kWaypointSpeedMask, "Speed");
    const std::string xte = RTXTE->Text();
    f.XteKept = !xteShown_.empty() && xte == xteShown_;
    f.XteMax = WaypointFieldInt(xte, kWaypointXteMask, "XTE Max");
    f.Text = RTText->Text().substr(0, kWaypointTextMax);
    Values = f;
}

void TRteEdFrm::Button1Click(TObject*) {
    try {
        ConvertFields();
    } catch (const base::EConvertError& e) {
        navcore::ErrorBox(e.what());
        return;  // stays open, nothing changed
    }
    Outcome = 1;
    Close();
}

void TRteEdFrm::Button2Click(TObject*) {
    Outcome = 3;
    Close();
}

TWaypoint ApplyFields(const TWaypoint& w, const TWaypointFields& f, bool several) {
    TWaypoint r = w;
    if (several) {
        // With several waypoints 0 and the empty text mean "leave alone", so this branch cannot
        // set a limit or speed to 0 or clear a text. The position is not touched either.
        if (f.XteMax > 0) r.XteMax = f.XteMax;
        if (f.Tenths > 0) r.Speed = f.Tenths / 10.0L;
        if (!f.Text.empty()) r.Text = f.Text;
        return r;
    }
    r.Lat = f.Lat;
    r.Lon = f.Lon;
    // For one waypoint a typed 0 is a real value and is stored; only the kept flag protects the
    // old one. Tenths of 65 become 6.5 knots.
    if (!f.XteKept) r.XteMax = f.XteMax;
    if (!f.SpeedKept) r.Speed = f.Tenths / 10.0L;
    r.Text = f.Text;
    return r;
}

// ---- The route control's commands that use the dialog -----------------------------------------

void TRouteControl::EditWaypoint() {
    RequireNotFollowing();
    if (!FirstMark || !EditForm) return;
    Tmark* m = FirstMark->FirstSelected();
    if (!m) return;
    if (MultiSelected) {
        EditSelectedWaypoints();
        return;
    }
    EditForm->FillFrom(m->Waypoint());
    // Done before the caption is built, as it shows the marker's Number.
    Renumber();
    EditForm->SetCaption("Waypoint : " + std::to_string(m->Number));
    if (EditForm->Execute() != 1) return;
    // The marker may have gone while the dialog was open (the route file was replaced).
    if (Following || FirstMark == nullptr || FirstMark->FirstSelected() != m) return;
    m->SetWaypoint(ApplyFields(m->Waypoint(), EditForm->Values, false));
    Modified = true;
    // The position may have been edited, so the marker is moved before the overlay is redrawn.
    m->UpdatePosition();
    InvalidateOverlay();
}

void TRouteControl::EditSelectedWaypoints() {
    RequireNotFollowing();
    if (!FirstMark || !EditForm) return;
    Tmark* first = FirstMark->FirstSelected();
    if (!first) return;
    EditForm->FillNeutral();
    if (EditForm->Execute() != 1) return;
    if (Following || FirstMark == nullptr) return;
    // The selection is looked up again after the dialog instead of starting from `first`, which
    // may no longer exist by then. Unselected markers in between are passed over.
    for (Tmark* m = FirstMark->FirstSelected(); m; m = m->Next)
        if (m->Selected()) m->SetWaypoint(ApplyFields(m->Waypoint(), EditForm->Values, true));
    Modified = true;
}

}  // namespace markers

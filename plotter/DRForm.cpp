/*
 * Lets the user overwrite the boat's position, course and speed by hand, through a working copy,
 * DRBoat, that sits between the edit fields and the live boat state. Showing the form and each
 * dead-reckoning step load the copy from the live state; closing stores the fields in the copy
 * alone, and "Update" writes both. All reading of fields goes through ReadLat, ReadLon and
 * ReadWhole, which focus the failing field and throw EConvertError, so each caller decides what a
 * failure means. The main window's two functions at the end set BoatRef before the form uses it.
 */
#include "plotter/DRForm.h"

#include <QFont>
#include <string>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Rounding.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "plotter/MainWindow.h"
#include "widgets/Dialogs.h"
#include "widgets/MaskEdit.h"

namespace plotter {

// Stays null until a form is assigned to it; the constructor does not do so, hence the null checks
// in both TFrm functions below.
TDRForm* DRForm = nullptr;

namespace {

constexpr int32_t kDRHelp = 4000;
// The literal is split after the degree byte because a \x escape takes in every hex digit that
// follows, and the zeros would become part of it. Latitude shares this mask, so it too has three
// degree digits.
constexpr const char* kCoordMask =
    "000\xB0"
    "00.000 >L;0;_";

// A coordinate field's text through the one check of typed positions; the message names the
// field.
int32_t TypedCoord(const std::string& text, bool isLat, const std::string& field) {
    try {
        widgets::RequireComplete(kCoordMask, text, field);
        return navcore::UnpackCoord(navcore::TypedTextToPacked(text, isLat, field));
    } catch (const base::EConvertError& e) {
        const std::string message = e.what();
        // A message that already begins with the field name passes through unchanged; any other
        // gets the name in front, so the user sees it exactly once.
        if (message.rfind(field, 0) == 0) throw;
        throw base::EConvertError(field + ": " + message);
    }
}

}  // namespace

TDRForm::TDRForm(QWidget* owner) : widgets::TForm(owner) {
    using namespace widgets;
    SetCaption("Dead Reckoning Input");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    // Room for the bold texts of this platform's fonts, larger than the old platform's.
    SetClientWidth(300);
    // The groups end at 64 and the buttons at 68 + 24 = 92, which leaves 4 pixels below them.
    SetClientHeight(96);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetCaption("Position");
    GroupBox1->SetBounds(2, 0, 150, 64);
    auto* lat = new TLabel(GroupBox1);
    lat->SetCaption("Lat");
    lat->SetBounds(6, 20, 36, 16);
    DRLat = new TMaskEdit(GroupBox1);
    DRLat->setObjectName("DRLat");
    DRLat->SetEditMask(kCoordMask);
    DRLat->SetMaxLength(12);
    DRLat->SetBounds(44, 16, 102, 20);
    DRLat->SetHelpContext(kDRHelp);
    // Eight digits and the hemisphere letter, without the mask's degree sign, point and space:
    // 000, 00, 000, N.
    DRLat->SetText("00000000N");
    auto* lon = new TLabel(GroupBox1);
    lon->SetCaption("Long");
    lon->SetBounds(6, 42, 36, 16);
    DRLong = new TMaskEdit(GroupBox1);
    DRLong->setObjectName("DRLong");
    DRLong->SetEditMask(kCoordMask);
    DRLong->SetMaxLength(12);
    DRLong->SetBounds(44, 38, 102, 20);
    DRLong->SetHelpContext(kDRHelp);
    DRLong->SetText("00000000E");

    GroupBox2 = new TGroupBox(this);
    GroupBox2->SetCaption("Heading");
    GroupBox2->SetBounds(156, 0, 142, 64);
    auto* compass = new TLabel(GroupBox2);
    compass->SetCaption("Compass");
    compass->SetBounds(6, 20, 70, 16);
    DRCompass = new TSpinEdit(GroupBox2);
    DRCompass->setObjectName("DRCompass");
    // The limits here and for the speed are repeated in the ReadWhole calls of ReadFields and
    // FormClose; change them together.
    DRCompass->SetRange(0, 359);
    DRCompass->SetBounds(80, 16, 56, 20);
    DRCompass->SetHelpContext(kDRHelp);
    auto* speed = new TLabel(GroupBox2);
    speed->SetCaption("Speed");
    speed->SetBounds(6, 42, 70, 16);
    DRSpeed = new TSpinEdit(GroupBox2);
    DRSpeed->setObjectName("DRSpeed");
    DRSpeed->SetRange(0, 99);
    DRSpeed->SetBounds(80, 38, 56, 20);
    DRSpeed->SetHelpContext(kDRHelp);

    Button2 = new TButton(this);
    Button2->setObjectName("Button2");
    Button2->SetCaption("Update");
    Button2->SetDefault(true);
    Button2->SetBounds(4, 68, 94, 24);
    Button2->SetHelpContext(kDRHelp);
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button3 = new TButton(this);
    Button3->setObjectName("Button3");
    Button3->SetCaption("Put Boat");
    Button3->SetBounds(102, 68, 94, 24);
    Button3->SetHelpContext(kDRHelp);
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    Button1 = new TButton(this);
    Button1->setObjectName("Button1");
    Button1->SetCaption("Close");
    Button1->SetCancel(true);
    Button1->SetBounds(200, 68, 96, 24);
    Button1->SetHelpContext(kDRHelp);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

navcore::TBoatData& TDRForm::Boat() {
    // A reference, so what Button2Click assigns through it lands in the live state. Without a
    // BoatRef the global boat data serves.
    return BoatRef != nullptr ? *BoatRef : navcore::BoatData;
}

void TDRForm::FormShow(TObject*) {
    // From the copy as it stands: the last step, showing or closing.
    DRCompass->SetValue(base::Round(navcore::RadToDeg(DRBoat.Course)));
    DRSpeed->SetValue(base::Round(DRBoat.Speed));
    // Must follow the two lines above: loading the copy first would replace the course and speed
    // kept at the last closing with the live ones.
    DRBoat = Boat();
    ShowPosition(true);
}

void TDRForm::ShowDRPosition() {
    DRBoat = Boat();
    ShowPosition(false);
}

void TDRForm::ShowPosition(bool all) {
    // A field changed by the user and not yet taken is left as typed.
    if (all || !DRLat->Modified())
        DRLat->SetText(navcore::PackedToEditText(navcore::PackCoord(DRBoat.Lat), true));
    if (all || !DRLong->Modified())
        DRLong->SetText(navcore::PackedToEditText(navcore::PackCoord(DRBoat.Lon), false));
}

int32_t TDRForm::ReadLat() {
    try {
        return TypedCoord(DRLat->Text(), true, "Latitude");
    } catch (...) {
        DRLat->setFocus();
        throw;
    }
}

int32_t TDRForm::ReadLon() {
    try {
        return TypedCoord(DRLong->Text(), false, "Longitude");
    } catch (...) {
        DRLong->setFocus();
        throw;
    }
}

int32_t TDRForm::ReadWhole(widgets::TSpinEdit* field, const std::string& name, int32_t most,
                           const std::string& unit) {
    int32_t v = 0;
    // Checks the raw text, and compares v only once it has converted. With most = 359, "360"
    // gives: Compass: "360" is not allowed; type whole degrees from 0 to 359.
    if (!base::TryStrToInt(field->Text(), v) || v < 0 || v > most) {
        field->setFocus();
        throw base::EConvertError(name + ": \"" + field->Text() + "\" is not allowed; type " +
                                  unit + " from 0 to " + std::to_string(most) + ".");
    }
    return v;
}

TDRForm::TInput TDRForm::ReadFields() {
    TInput in;
    // The first field that fails ends the reading, so one message appears at a time, in this
    // order.
    in.Pos.Lat = ReadLat();
    in.Pos.Lon = ReadLon();
    in.Compass = ReadWhole(DRCompass, "Compass", 359, "whole degrees");
    in.Speed = ReadWhole(DRSpeed, "Speed", 99, "whole knots");
    return in;
}

void TDRForm::FormClose(TObject*, widgets::TCloseAction&) {
    // Closing is never refused: what does not convert is dropped, the copy keeps its value.
    try {
        // Each field has its own try, so a bad latitude does not keep the longitude, course or
        // speed from being stored.
        DRBoat.Lat = ReadLat();
    } catch (const base::EConvertError&) {
    }
    try {
        DRBoat.Lon = ReadLon();
    } catch (const base::EConvertError&) {
    }
    try {
        // The copy holds the course in radians while the field holds degrees: 90 is stored as
        // about 1.571.
        DRBoat.Course = navcore::DegToRad(ReadWhole(DRCompass, "Compass", 359, "whole degrees"));
    } catch (const base::EConvertError&) {
    }
    try {
        DRBoat.Speed = ReadWhole(DRSpeed, "Speed", 99, "whole knots");
    } catch (const base::EConvertError&) {
    }
}

void TDRForm::Button2Click(TObject*) {
    // Everything is read into a local first, so a failure in the last field leaves both the copy
    // and the boat state untouched.
    TInput in;
    try {
        in = ReadFields();
    } catch (const base::EConvertError& e) {
        widgets::MessageBox(e.what(), "Kelvane", widgets::MB_OK | widgets::MB_ICONERROR);
        // The form stays open with the focus already on the field that failed.
        return;
    }
    DRBoat.Lat = in.Pos.Lat;
    DRBoat.Lon = in.Pos.Lon;
    DRBoat.Course = navcore::DegToRad(in.Compass);
    DRBoat.Speed = in.Speed;
    // Only what the form holds: the display fields stay those of the chart shown now.
    navcore::TBoatData& boat = Boat();
    boat.Lat = DRBoat.Lat;
    boat.Lon = DRBoat.Lon;
    boat.Course = DRBoat.Course;
    boat.Speed = DRBoat.Speed;
    boat.ForceRedraw = true;
    // The typed position is now the boat's, so later dead-reckoning steps may refill both fields.
    DRLat->SetModified(false);
    DRLong->SetModified(false);
    // Called last, when the new values and the redraw flag are in place; an empty std::function
    // would throw if called.
    if (OnBoatChanged) OnBoatChanged();
}

void TDRForm::Button3Click(TObject*) {
    // The live boat state is not touched here. A step before "Update" reloads the copy, but the
    // marked fields keep this position, and "Update" reads the fields.
    DRBoat.Lat = PutBoatPos.Lat;
    DRBoat.Lon = PutBoatPos.Lon;
    ShowPosition(true);
    // The user's input as if typed: the refresh of a dead-reckoning step leaves it until
    // "Update" takes it or the form closes.
    DRLat->SetModified(true);
    DRLong->SetModified(true);
}

void TDRForm::Button1Click(TObject*) {
    Close();
}

// --- The main window's command and the dead-reckoning step ------------------------------------

void TFrm::DRUpdateClick(TObject*) {
    if (DRForm == nullptr) return;
    // Set before Show, because FormShow reads the boat state through it.
    DRForm->BoatRef = &navcore::BoatData;
    DRForm->PutBoatPos = CursorPos;
    DRForm->OnBoatChanged = [this] { ShowBoat(); };
    // If the form is already open, FormShow does not run again and typed input stays; only the
    // position for "Put Boat" is new.
    if (!DRForm->Visible()) DRForm->Show();
    DRForm->BringToFront();
}

void TFrm::ShowDRPosition() {
    if (DRForm == nullptr) return;
    DRForm->BoatRef = &navcore::BoatData;
    // Runs for a hidden form too, so the copy's course and speed follow the step and appear at the
    // next opening.
    DRForm->ShowDRPosition();
}

}  // namespace plotter

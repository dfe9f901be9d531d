/*
 * Builds the dialog that takes the positions of two chart markers and checks them before it
 * accepts them. Apply runs PositionProblem, which reads the four masked fields through
 * ReadCoordField and returns either an error text or an empty string. With a text the dialog shows
 * it and stays open; otherwise Lat1 to Long2 have been filled, Applied becomes 1 and the form
 * closes.
 */
#include "calibrator/CalibrateDialog.h"

#include "base/Exceptions.h"
#include "navcore/Coords.h"

namespace calibrator {

using namespace widgets;

TCalFrm* CalFrm = nullptr;

TMaskEdit* MakeCoordField(QWidget* parent, int32_t left, int32_t top, const std::string& text) {
    auto* e = new TMaskEdit(parent);
    e->SetBounds(left, top, 110, 24);
    e->SetEditMask(kCoordMask);
    // The mask has 12 places: 3 digits, the degree sign, 2 digits, the point, 3 digits, a blank
    // and the letter. Without the literals the text is 9 characters, as in "00000000N".
    e->SetMaxLength(12);
    e->Font().SetName("Fixedsys");
    e->SetText(text);
    return e;
}

int32_t ReadCoordField(const TMaskEdit& field, bool isLat, const std::string& fieldName) {
    try {
        widgets::RequireComplete(field.EditMask(), field.Text(), fieldName);
        return navcore::UnpackCoord(navcore::TypedTextToPacked(field.Text(), isLat, fieldName));
    } catch (const base::EConvertError& e) {
        const std::string message = e.Message();
        // A message that already starts with the field's name goes on unchanged; any other gets
        // the name in front, so that the user sees which field is wrong.
        if (message.rfind(fieldName, 0) == 0) throw;
        throw base::EConvertError(fieldName + ": " + message);
    }
}

std::string Sentence(std::string text) {
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

void RemoveBorderIcons(TForm& form) {
    // A title bar without system menu and close button: only the dialog's buttons close it.
    form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

namespace {

TLabel* MakeLabel(QWidget* parent, int32_t left, int32_t top, const std::string& caption) {
    auto* l = new TLabel(parent);
    l->SetLeft(left);
    l->SetTop(top);
    l->SetCaption(caption);
    return l;
}

}  // namespace

TCalFrm::TCalFrm() {
    SetCaption("Calibrate");
    SetBorderStyle(bsDialog);
    RemoveBorderIcons(*this);
    SetClientWidth(279);
    SetClientHeight(247);
    SetLeft(67);
    SetTop(222);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetBounds(8, 8, 263, 90);
    GroupBox1->SetCaption("Marker 1");
    Label6 = MakeLabel(GroupBox1, 10, 28, "Lat");
    Label8 = MakeLabel(GroupBox1, 10, 60, "Long");
    CTLat = MakeCoordField(GroupBox1, 50, 24, "00000000N");
    CTLong = MakeCoordField(GroupBox1, 50, 56, "00000000E");
    M1La = MakeLabel(GroupBox1, 170, 28, "0");
    M1Lo = MakeLabel(GroupBox1, 170, 60, "0");

    GroupBox3 = new TGroupBox(this);
    GroupBox3->SetBounds(8, 104, 263, 90);
    GroupBox3->SetCaption("Marker 2");
    Label9 = MakeLabel(GroupBox3, 10, 28, "Lat");
    Label10 = MakeLabel(GroupBox3, 10, 60, "Long");
    CBLat = MakeCoordField(GroupBox3, 50, 24, "00000000N");
    CBLong = MakeCoordField(GroupBox3, 50, 56, "00000000E");
    M2La = MakeLabel(GroupBox3, 170, 28, "0");
    M2Lo = MakeLabel(GroupBox3, 170, 60, "0");

    Button1 = new TButton(this);
    Button1->SetBounds(40, 206, 89, 29);
    Button1->SetCaption("Apply");
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = new TButton(this);
    Button2->SetBounds(150, 206, 89, 29);
    Button2->SetCaption("Cancel");
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    SetCancelOutcome(Applied, 0);
}

std::string TCalFrm::PositionProblem() {
    // Read into locals first, so that Lat1 to Long2 keep their former values when a check fails.
    // The first wrong field ends the reading, so one problem is reported at a time.
    int32_t lat1 = 0, long1 = 0, lat2 = 0, long2 = 0;
    try {
        lat1 = ReadCoordField(*CTLat, true, "Marker 1 latitude");
        long1 = ReadCoordField(*CTLong, false, "Marker 1 longitude");
        lat2 = ReadCoordField(*CBLat, true, "Marker 2 latitude");
        long2 = ReadCoordField(*CBLong, false, "Marker 2 longitude");
    } catch (const base::EConvertError& e) {
        return Sentence(e.Message());
    }
    // Tested before the single coordinates, as two identical positions would otherwise be reported
    // as a shared latitude only.
    if (lat1 == lat2 && long1 == long2)
        return "Marker 1 and marker 2 were given the same position: give each marker the "
               "position of its own point.";
    if (lat1 == lat2)
        return "Marker 1 and marker 2 were given the same latitude: the chart would have no "
               "height.";
    if (long1 == long2)
        return "Marker 1 and marker 2 were given the same longitude: the chart would have no "
               "width.";
    Lat1 = lat1;
    Long1 = long1;
    Lat2 = lat2;
    Long2 = long2;
    return {};
}

void TCalFrm::Button1Click(TObject*) {
    const std::string problem = PositionProblem();
    if (!problem.empty()) {
        widgets::MessageBox(problem, "Calibrate", MB_OK | MB_ICONWARNING);
        return;
    }
    // Set only once PositionProblem has filled the positions, so that 1 means they can be used.
    Applied = 1;
    Close();
}

void TCalFrm::Button2Click(TObject*) {
    // Lat1 to Long2 are left alone here and may hold the values of an earlier Apply.
    Applied = 0;
    Close();
}

}  // namespace calibrator

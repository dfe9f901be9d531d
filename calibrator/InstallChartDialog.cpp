/*
 * Builds the form that edits one chart register entry and holds the checks that decide whether an
 * entry may be written. A double click in the file list fills the file field; Save sends the field
 * texts through EntryProblem, which converts them and hands the numbers to ChartEntryProblem,
 * which in turn starts with ChartNameProblem. Each check returns the first problem as text, and an
 * empty string means the entry is accepted. Only then does EntryValue build the line that is
 * written.
 */
#include "calibrator/InstallChartDialog.h"

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/ShortString.h"
#include "calibrator/CalibrateDialog.h"
#include "navcore/ChartRegister.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"

namespace calibrator {

using namespace widgets;

TChtInst* ChtInst = nullptr;

namespace {

// left and top count from the parent's corner, so a label inside a group box takes offsets within
// that box.
TLabel* MakeLabel(QWidget* parent, int32_t left, int32_t top, const std::string& caption) {
    auto* l = new TLabel(parent);
    l->SetLeft(left);
    l->SetTop(top);
    l->SetCaption(caption);
    return l;
}

// The buttons share one row: top 282 and height 29 end at 311, 12 above the form's lower edge of
// 323. Callers step left by 109, which is the width of 89 and a gap of 20.
TButton* MakeButton(QWidget* parent, int32_t left, const std::string& caption) {
    auto* b = new TButton(parent);
    b->SetBounds(left, 282, 89, 29);
    b->SetCaption(caption);
    return b;
}

}  // namespace

TChtInst::TChtInst() {
    SetCaption("Install Chart");
    SetBorderStyle(bsDialog);
    RemoveBorderIcons(*this);
    SetClientWidth(533);
    SetClientHeight(323);
    SetLeft(373);
    SetTop(194);

    Label1 = MakeLabel(this, 12, 16, "Name");
    Label2 = MakeLabel(this, 12, 48, "File");
    Label3 = MakeLabel(this, 12, 80, "Scale");
    CName = new TEdit(this);
    CName->SetBounds(60, 12, 260, 24);
    CName->SetMaxLength(30);
    CName->Font().SetName("Fixedsys");
    CFile = new TEdit(this);
    CFile->SetBounds(60, 44, 260, 24);
    CFile->Font().SetName("Fixedsys");
    CScale = new TMaskEdit(this);
    CScale->SetBounds(60, 76, 100, 24);
    CScale->SetEditMask("99999999;0;_");
    // Eight digits at most keep the number within int32_t: 99999999 is far below 2147483647.
    CScale->SetMaxLength(8);
    CScale->Font().SetName("Fixedsys");
    CScale->SetText("200000");

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetBounds(12, 112, 150, 160);
    GroupBox1->SetCaption("Upper Left");
    Label6 = MakeLabel(GroupBox1, 8, 34, "Lat");
    Label8 = MakeLabel(GroupBox1, 8, 94, "Long");
    CTLat = MakeCoordField(GroupBox1, 8, 50, "05000000N");
    CTLong = MakeCoordField(GroupBox1, 8, 110, "02000000E");
    GroupBox3 = new TGroupBox(this);
    GroupBox3->SetBounds(170, 112, 150, 160);
    GroupBox3->SetCaption("Lower Right");
    Label9 = MakeLabel(GroupBox3, 8, 34, "Lat");
    Label10 = MakeLabel(GroupBox3, 8, 94, "Long");
    CBLat = MakeCoordField(GroupBox3, 8, 50, "00000000N");
    CBLong = MakeCoordField(GroupBox3, 8, 110, "00000000E");

    Save = MakeButton(this, 12, "Save");
    Save->OnClick = [this](TObject* s) { SaveClick(s); };
    Cancel = MakeButton(this, 121, "Cancel");
    Cancel->OnClick = [this](TObject* s) { CancelClick(s); };
    DelMap = MakeButton(this, 230, "Delete");
    DelMap->OnClick = [this](TObject* s) { DelMapClick(s); };

    Files = new TFileListBox(this);
    Files->SetBounds(336, 12, 185, 300);
    Files->SetItemHeight(16);
    Files->SetMask("*.BMP");
    Files->OnDblClick = [this](TObject* s) { FilesDblClick(s); };

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    SetCancelOutcome(Saved, 0);
}

void TChtInst::FormCreate(TObject*) {
    // ChartDir must be filled before this runs, which is why main creates the main window ahead of
    // this form.
    Files->SetDirectory(navcore::ChartDir);
}

std::string TChtInst::EntryValue() const {
    // Joins the texts as they stand in the fields, not the numbers EntryProblem converted. With
    // file A.BMP and scale 200000 the value begins "A.BMP;200000;", and the last corner is closed
    // by a semicolon too.
    const base::ShortString<255> value = CFile->Text() + ";" + CScale->Text() + ";" +
                                         CTLat->Text() + ";" + CTLong->Text() + ";" +
                                         CBLat->Text() + ";" + CBLong->Text() + ";";
    return value.str();
}

std::string ChartNameProblem(const std::string& name) {
    std::string key = name;
    navcore::TrimBlanks(key);
    // A name of blanks alone ends here, which also keeps key.front() below from being used on an
    // empty string.
    if (key.empty()) return "The chart's name is missing.";
    // The register's lines are "name=value": a name holding "=" would not read back, and a line
    // beginning with ";" or "[" is a comment or a section.
    if (key.find('=') != std::string::npos)
        return "The chart's name '" + key + "' holds \"=\", which the chart register cannot keep.";
    if (navcore::HoldsControlChar(key))
        return "The chart's name '" + navcore::ShownText(key) +
               "' holds a control character, which the chart register cannot keep.";
    if (key.front() == ';' || key.front() == '[')
        return "The chart's name '" + key + "' begins with \"" + key.substr(0, 1) +
               "\", which the chart register cannot keep.";
    return {};
}

namespace {

// Starts with a blank because it is appended to a finished sentence.
constexpr const char* kNothingSaved = " Nothing was saved.";

// The corners in register order: upper-left latitude and longitude, lower-right ones.
struct CornerName {
    // Selects the limit, 90 or 180 degrees, and how ReadCoordField reads the field.
    bool isLat;
    const char* name;  // the corner's name at the start of a message
    const char* what;  // the same within a sentence
};
// The value arrays in ChartEntryProblem and EntryProblem use the same index, so all of them must
// keep this order.
constexpr CornerName kCorners[4] = {{true, "Upper-left latitude", "upper-left latitude"},
                                    {false, "Upper-left longitude", "upper-left longitude"},
                                    {true, "Lower-right latitude", "lower-right latitude"},
                                    {false, "Lower-right longitude", "lower-right longitude"}};

}  // namespace

// Trimming is done on copies, so the caller's strings stay unchanged. The corner comparisons rely
// on latitude growing northwards and longitude growing eastwards.
std::string ChartEntryProblem(const std::string& name, const std::string& fileName, int32_t scale,
                              int32_t tlLat, int32_t tlLong, int32_t brLat, int32_t brLong) {
    const std::string nameProblem = ChartNameProblem(name);
    if (!nameProblem.empty()) return nameProblem + kNothingSaved;
    std::string file = fileName;
    navcore::TrimBlanks(file);
    if (file.empty()) return std::string("The chart's bitmap file is missing.") + kNothingSaved;
    if (navcore::HoldsControlChar(file))
        return "The chart's bitmap file name '" + navcore::ShownText(file) +
               "' holds a control character." + kNothingSaved;
    if (scale < 1)
        return "The scale '" + base::IntToStr(scale) + "' must be 1 or more." + kNothingSaved;
    const int32_t value[4] = {tlLat, tlLong, brLat, brLong};
    // The limits come before the comparison of the corners, so a coordinate out of range is named
    // itself instead of being reported as a wrong corner order.
    for (int i = 0; i < 4; ++i)
        if (!navcore::CoordWithinLimit(value[i], kCorners[i].isLat))
            return navcore::CoordLimitMessage(kCorners[i].name, kCorners[i].isLat) + kNothingSaved;
    // The plotter finds a position only strictly inside the corners.
    if (tlLat <= brLat)
        return std::string("The upper-left corner must lie north of the lower-right one.") +
               kNothingSaved;
    // Equal longitudes are refused as well, since a chart without width has no inside.
    if (tlLong >= brLong)
        return std::string("The upper-left corner must lie west of the lower-right one.") +
               kNothingSaved;
    return {};
}

std::string TChtInst::EntryProblem() const {
    // The texts first: a field that does not convert is named as it stands.
    const std::string scale = CScale->Text();
    int32_t n = 0;
    // The scale and the corners are judged before the name: with both an empty name and a scale of
    // "abc", the scale is reported first. A scale of "0" converts here and is refused later by
    // ChartEntryProblem.
    if (scale.empty()) return std::string("The chart's scale is missing.") + kNothingSaved;
    if (!base::TryStrToInt(scale, n))
        return "The scale '" + scale + "' is not a number." + kNothingSaved;
    const TMaskEdit* fields[4] = {CTLat, CTLong, CBLat, CBLong};
    int32_t value[4] = {};
    for (int i = 0; i < 4; ++i) {
        const CornerName& c = kCorners[i];
        // Tested before the conversion so that a half-filled field gets this message and not a
        // conversion error.
        if (!fields[i]->IsComplete())
            return std::string("The ") + c.what + " is incomplete." + kNothingSaved;
        // A failed conversion becomes a returned text like the other problems; exceptions of other
        // types pass on to the caller.
        try {
            value[i] = ReadCoordField(*fields[i], c.isLat, c.name);
        } catch (const base::EConvertError& e) {
            return Sentence(e.Message()) + kNothingSaved;
        }
    }
    return ChartEntryProblem(CName->Text(), CFile->Text(), n, value[0], value[1], value[2],
                             value[3]);
}

void TChtInst::SaveClick(TObject*) {
    // An entry the register cannot be read back from is refused: the plotter's loading would
    // fail on it.
    const std::string problem = EntryProblem();
    if (!problem.empty()) {
        widgets::MessageBox(problem, "Install Chart", MB_OK | MB_ICONWARNING);
        return;
    }
    // A failed write throws before Saved is set and before Close, so the outcome stays 0 and the
    // fields keep their contents.
    if (!navcore::IniWriteString(navcore::kChartRegSection, CName->Text(), EntryValue(),
                                 navcore::ChartRegFileName))
        throw base::Exception("Unable to write to " + navcore::ChartRegFileName);
    // Set before Close so that the outcome is in place when the showing ends.
    Saved = 1;
    Close();
}

// Only the name field counts here. For an unusable name the && stops before IniDeleteKey, and the
// form simply closes; Saved is left alone in either case.
void TChtInst::DelMapClick(TObject*) {
    // A name the register cannot hold is not registered: there is nothing to delete.
    if (ChartNameProblem(CName->Text()).empty() &&
        !navcore::IniDeleteKey(navcore::kChartRegSection, CName->Text(), navcore::ChartRegFileName))
        throw base::Exception("Unable to write to " + navcore::ChartRegFileName);
    Close();
}

void TChtInst::FormShow(TObject*) {
    // Bitmaps copied into the chart directory since the last showing appear.
    Files->Update();
}

void TChtInst::CancelClick(TObject*) {
    Close();
}

void TChtInst::FilesDblClick(TObject*) {
    const std::string file = Files->FileName();
    // Only the name without its directory goes into the field, replacing what was typed there.
    if (!file.empty()) CFile->SetText(ExtractFileName(file));
}

}  // namespace calibrator

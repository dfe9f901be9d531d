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

TLabel* MakeLabel(QWidget* parent, int32_t left, int32_t top, const std::string& caption) {
    auto* l = new TLabel(parent);
    l->SetLeft(left);
    l->SetTop(top);
    l->SetCaption(caption);
    return l;
}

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
}

void TChtInst::FormCreate(TObject*) {
    Files->SetDirectory(navcore::ChartDir);
}

std::string TChtInst::EntryValue() const {
    const base::ShortString<255> value = CFile->Text() + ";" + CScale->Text() + ";" +
                                         CTLat->Text() + ";" + CTLong->Text() + ";" +
                                         CBLat->Text() + ";" + CBLong->Text() + ";";
    return value.str();
}

std::string TChtInst::EntryProblem() const {
    std::string name = CName->Text();
    navcore::TrimBlanks(name);
    if (name.empty()) return "The chart's name is missing. Nothing was saved.";
    const std::string scale = CScale->Text();
    if (scale.empty()) return "The chart's scale is missing. Nothing was saved.";
    int32_t n = 0;
    if (!base::TryStrToInt(scale, n))
        return "The scale '" + scale + "' is not a number. Nothing was saved.";
    const struct {
        const TMaskEdit* field;
        const char* what;
    } corners[] = {{CTLat, "upper-left latitude"},
                   {CTLong, "upper-left longitude"},
                   {CBLat, "lower-right latitude"},
                   {CBLong, "lower-right longitude"}};
    for (const auto& c : corners) {
        if (!c.field->IsComplete())
            return std::string("The ") + c.what + " is incomplete. Nothing was saved.";
    }
    return {};
}

void TChtInst::SaveClick(TObject*) {
    // An entry the register cannot be read back from is refused: the plotter's loading would
    // fail on it.
    const std::string problem = EntryProblem();
    if (!problem.empty()) {
        widgets::MessageBox(problem, "Install Chart", MB_OK | MB_ICONWARNING);
        return;
    }
    if (!navcore::IniWriteString(navcore::kChartRegSection, CName->Text(), EntryValue(),
                                 navcore::ChartRegFileName))
        throw base::Exception("Unable to write to " + navcore::ChartRegFileName);
    Close();
}

void TChtInst::DelMapClick(TObject*) {
    navcore::IniDeleteKey(navcore::kChartRegSection, CName->Text(), navcore::ChartRegFileName);
    Close();
}

void TChtInst::CancelClick(TObject*) {
    Close();
}

void TChtInst::FilesDblClick(TObject*) {
    const std::string file = Files->FileName();
    if (!file.empty()) CFile->SetText(ExtractFileName(file));
}

}  // namespace calibrator

/*
 * Runs a modal choice of one chart by name. FillList comes first, then Choose, which returns once
 * a button, a click or the window manager has closed the form. The answer stays in Result and
 * Picked, and loading is the caller's task. A clicked row leads to its chart through rowEntry_,
 * which fits only the list filled last and the ChartRegList it was filled from.
 */
#include "plotter/ChartListDialog.h"

#include "navcore/Globals.h"

namespace plotter {

using namespace widgets;

TChartAvail* ChartAvail = nullptr;

namespace {

constexpr int32_t kHelp = 3000;

}  // namespace

TChartAvail::TChartAvail() {
    SetCaption("Available Charts");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(270);
    SetClientHeight(263);
    SetHelpContext(kHelp);
    TFont bold;
    bold.SetStyle(fsBold);
    const QFont boldFont = ToQFont(bold.Data());
    setFont(boldFont);

    Panel1 = new TPanel(this);
    Panel1->setObjectName("Panel1");
    Panel1->SetAlign(alBottom);
    Panel1->SetHeight(41);
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetHelpContext(kHelp);

    ChtCancel = new TButton(Panel1);
    ChtCancel->setObjectName("ChtCancel");
    // Centred in the panel: (270 - 80) / 2 = 95 across, (41 - 25) / 2 = 8 down.
    ChtCancel->SetBounds(95, 8, 80, 25);
    ChtCancel->SetCaption("Cancel");
    ChtCancel->SetCancel(true);
    ChtCancel->setFont(boldFont);
    ChtCancel->SetHelpContext(kHelp);
    ChtCancel->OnClick = [this](TObject* s) { ChtCancelClick(s); };

    ChartList = new TListBox(this);
    ChartList->setObjectName("ChartList");
    ChartList->SetAlign(alClient);
    ChartList->SetSorted(true);
    ChartList->setFrameShape(QFrame::NoFrame);
    ChartList->Font().SetName("System");
    ChartList->Font().SetStyle(fsBold);
    ChartList->SetItemHeight(16);
    ChartList->SetHelpContext(kHelp);
    ChartList->OnClick = [this](TObject* s) { ChartListClick(s); };
}

int32_t TChartAvail::FillList(const std::vector<std::size_t>& rows) {
    ChartList->Clear();
    rowEntry_.clear();
    for (std::size_t i : rows) {
        const int32_t at = ChartList->Add(navcore::ChartRegList[i].Name.str());
        // The sorted list decides the row, so the place goes in at that same row. Adding "B" from
        // place 4 and then "A" from place 7 gives rowEntry_ {7, 4}.
        rowEntry_.insert(rowEntry_.begin() + at, i);
    }
    return ChartList->Count();
}

uint8_t TChartAvail::Choose() {
    Result = 3;
    Picked = navcore::TChartEntry{};
    ShowModal();
    return Result;
}

void TChartAvail::ChartListClick(TObject*) {
    const int32_t row = ChartList->ItemIndex();
    if (row < 0 || static_cast<std::size_t>(row) >= rowEntry_.size()) return;
    const std::size_t at = rowEntry_[static_cast<std::size_t>(row)];
    if (at >= navcore::ChartRegList.size()) return;
    const navcore::TChartEntry& entry = navcore::ChartRegList[at];
    // The chart already shown is not loaded again.
    const navcore::TChartEntry& current = navcore::CurrentChart;
    // Name and file must both match to count as the shown chart; Result then stays 3, and the
    // caller loads nothing.
    if (!(entry.Name == current.Name && entry.FileName == current.FileName)) {
        Picked = entry;
        Picked.Valid = 1;
        Result = 1;
    }
    if (Application != nullptr) Application->ProcessMessages();
    Close();
}

void TChartAvail::ChtCancelClick(TObject*) {
    Result = 3;
    Close();
}

}  // namespace plotter

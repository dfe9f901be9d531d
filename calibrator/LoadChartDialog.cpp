/*
 * Offers the registered chart names in a list and copies the chosen entry into CurrentChart. The
 * list is rebuilt at each showing, and one selection both reads the entry and closes the dialog.
 */
#include "calibrator/LoadChartDialog.h"

#include <vector>

#include "base/ShortString.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"

namespace calibrator {

using namespace widgets;

TLoadChartDlg* LoadChartDlg = nullptr;

TLoadChartDlg::TLoadChartDlg() {
    SetCaption("Load Chart");
    SetBorderStyle(bsDialog);
    SetClientWidth(290);
    SetClientHeight(223);
    SetPosition(poScreenCenter);
    ChartList = new TListBox(this);
    ChartList->SetAlign(alClient);
    ChartList->SetSorted(true);
    ChartList->SetItemHeight(13);
    ChartList->Font().SetName("MS Sans Serif");
    ChartList->Font().SetStyle(fsBold);
    ChartList->OnClick = [this](TObject* s) { ChartListClick(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

void TLoadChartDlg::FormShow(TObject*) {
    // Add appends, so without this a second showing would list the names twice.
    ChartList->Clear();
    std::vector<std::string> names;
    navcore::IniReadKeys(navcore::kChartRegSection, navcore::ChartRegFileName, names);
    for (const std::string& n : names)
        ChartList->Add(n);
}

void TLoadChartDlg::ChartListClick(TObject*) {
    const int32_t i = ChartList->ItemIndex();
    // With no row selected there is no name to read; CurrentChart stays as it was and the dialog
    // stays open.
    if (i < 0) return;
    const base::ShortString<255> name = ChartList->Item(i);
    navcore::ReadChartEntry(name.str(), navcore::CurrentChart);
    Close();
}

}  // namespace calibrator

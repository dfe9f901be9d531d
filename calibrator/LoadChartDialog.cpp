#include "calibrator/LoadChartDialog.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "platform/Files.h"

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
    // The register as it is now (charts installed since start-up appear); only the entries that
    // the programs take are offered, those they leave out were reported at start-up.
    ChartList->Clear();
    std::vector<std::string> keys;
    navcore::IniReadKeys(navcore::kChartRegSection, navcore::ChartRegFileName, keys);
    navcore::TChartEntry entry;
    std::string problem;
    for (const std::string& key : keys)
        if (navcore::LoadChartEntry(key, entry, problem)) ChartList->Add(key);
}

void TLoadChartDlg::ChartListClick(TObject*) {
    const int32_t i = ChartList->ItemIndex();
    if (i < 0) return;
    const std::string name = ChartList->Item(i);
    // Read again: the register may have changed since the list was shown. CurrentChart changes
    // only when the whole entry was read.
    navcore::TChartEntry entry;
    try {
        if (!navcore::ReadChartEntry(name, entry))
            throw base::Exception("The chart '" + name + "' is no longer in the chart register " +
                                  platform::ShownPath(navcore::ChartRegFileName) + ".");
    } catch (const navcore::EChartFieldError& e) {
        throw base::EConvertError("The chart '" + name + "' cannot be read: its " + e.Field + " " +
                                  e.Message() + ".");
    }
    navcore::CurrentChart = entry;
    Close();
}

}  // namespace calibrator

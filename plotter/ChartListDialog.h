// The chart list dialog "Available Charts": the names of registered charts, sorted; a click on
// a name picks that chart, "Cancel" (or Esc, or closing the window) picks none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "navcore/Types.h"
#include "widgets/Controls.h"
#include "widgets/FileListBox.h"
#include "widgets/Forms.h"

namespace plotter {

class TChartAvail : public widgets::TForm {
  public:
    TChartAvail();

    widgets::TListBox* ChartList = nullptr;  // the chart names, sorted
    widgets::TPanel* Panel1 = nullptr;       // the lowered panel of the button
    widgets::TButton* ChtCancel = nullptr;   // "Cancel"

    // The outcome of the last showing: 1 a chart was picked (in Picked), 3 none (Cancel). Set to
    // 3 before each showing, so that a close by the window manager is a Cancel.
    uint8_t Result = 3;
    // The register entry picked, taken from the loaded register (so that a chart whose register
    // name is longer than the 40 characters held can be picked too); Valid 1.
    navcore::TChartEntry Picked;

    // Fills the list with the register charts at the places `rows` (into ChartRegList) and
    // returns how many there are.
    int32_t FillList(const std::vector<std::size_t>& rows);
    // Shows the dialog modally with the outcome Cancel first; returns Result.
    uint8_t Choose();

    // A click on a name: that register entry is picked, unless it is the chart already shown
    // (CurrentChart); the dialog closes either way.
    void ChartListClick(widgets::TObject* Sender);
    void ChtCancelClick(widgets::TObject* Sender);

  private:
    std::vector<std::size_t> rowEntry_;  // the register place of each row
};

// The one chart list dialog, made at program start.
extern TChartAvail* ChartAvail;

}  // namespace plotter

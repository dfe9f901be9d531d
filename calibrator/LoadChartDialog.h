// The "Load Chart" dialog: the sorted names of the chart register's entries that can be opened
// (those that navcore::LoadChartEntry takes, under their whole keys); a choice reads that
// entry into CurrentChart and closes the dialog. Closing it through its system menu chooses
// nothing.
#pragma once

#include "widgets/FileListBox.h"
#include "widgets/Forms.h"

namespace calibrator {

class TLoadChartDlg : public widgets::TForm {
  public:
    TLoadChartDlg();
    widgets::TListBox* ChartList;

    // At every showing: the list is read again from the register.
    void FormShow(widgets::TObject* Sender);
    // A click on a name or any change of the selection: that entry into CurrentChart, then the
    // dialog closes. An entry that no longer reads (the register changed) raises an error naming
    // the chart and the field; CurrentChart is then unchanged and the dialog stays open.
    void ChartListClick(widgets::TObject* Sender);
};

extern TLoadChartDlg* LoadChartDlg;

}  // namespace calibrator

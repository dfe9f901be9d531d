// The chart calibrator TARNIC: the main window first (it reads the settings), then the dialogs;
// "Install Chart" already uses the chart directory read by the main window.
#include "calibrator/CalibrateDialog.h"
#include "calibrator/InstallChartDialog.h"
#include "calibrator/LoadChartDialog.h"
#include "calibrator/CalibratorWindow.h"
#include "widgets/Forms.h"

int main(int argc, char** argv) {
    widgets::TApplication app(argc, argv);
    app.SetTitle("Tarnic");
    app.CreateForm(calibrator::Frm);
    app.CreateForm(calibrator::ChtInst);
    app.CreateForm(calibrator::LoadChartDlg);
    app.CreateForm(calibrator::CalFrm);
    app.Run();
    return 0;
}

// The trace commands of the main window: recording the boat's track on and off, showing an old
// trace file, and (in the route editor) turning a trace file into waypoints. The two file
// commands let the user pick the file in the trace file chooser.
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <string>

#include "navcore/Globals.h"
#include "navcore/Prompts.h"
#include "platform/Files.h"
#include "plotter/MainWindow.h"
#include "plotter/TraceChooser.h"

namespace plotter {

bool TFrm::TraceRecording() const {
    return Trace && Trace->Active && !Trace->Viewing;
}

bool TFrm::StartRecording() {
    // A file that cannot be opened is said by the recorder itself, once, after the handler.
    Trace->StartTrace();
    navcore::ShowTrace = TraceRecording();
    TraceStart1->SetChecked(navcore::ShowTrace);
    return navcore::ShowTrace;
}

uint8_t TFrm::ChooseTraceFile() {
    if (FFForm == nullptr) return 3;
    FFForm->FileInUse = [this] {
        return TraceRecording() ? Trace->TraceFile.Path() : std::string();
    };
    return FFForm->Choose();
}

void TFrm::TraceStart1Click(TObject*) {
    if (OldTrace1->Checked()) Trace->StopTrace();
    OldTrace1->SetChecked(false);
    navcore::ShowTrace = !navcore::ShowTrace;
    if (navcore::ShowTrace) {
        StartRecording();
    } else {
        Trace->StopTrace();
        TraceStart1->SetChecked(false);
    }
    ShowInfo();
}

void TFrm::OldTrace1Click(TObject*) {
    if (TraceStart1->Checked()) {
        navcore::ErrorBox("Trace is active. Deactivate to show old trace");
        return;
    }
    if (ChooseTraceFile() != 5) return;
    const std::string name = FFForm->ChosenName();
    const std::string stem = TraceNameStem(name);
    if (stem.size() > decltype(navcore::TTrace::Stem)::kMax) {
        navcore::ErrorBox("Cannot show " + name +
                          ": a trace file's name has at most 8 characters before \".TRC\".");
        return;
    }
    Trace->ShowOldTrace(stem);
    OldTrace1->SetChecked(Trace->Viewing);
    if (!name.empty() && !Trace->Viewing)
        navcore::ErrorBox("Cannot show the trace " +
                          platform::ShownPath(platform::ResolvePath(navcore::TraceDir + name)) +
                          ".");
}

void TFrm::ImportTrace1Click(TObject*) {
    // Cancel in the name dialog after "Yes" to the save question stops the import.
    if (!PromptSaveRoute()) return;
    if (ChooseTraceFile() != 5) return;
    // The whole name: the route control reads TraceDir + name. A route that cannot take every
    // point raises, and the error box says how many were taken.
    RouteControl->ImportTrace(FFForm->ChosenName());
}

}  // namespace plotter

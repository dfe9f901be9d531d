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

namespace {

// A path as the user reads it: "\" turned into "/", the names as they are on disk, "." and ".."
// taken out.
std::string NormalPath(const std::string& path) {
    return std::filesystem::path(platform::ResolvePath(path)).lexically_normal().string();
}

}  // namespace

bool TFrm::TraceRecording() const {
    return Trace && Trace->Active && !Trace->Viewing;
}

bool TFrm::StartRecording(bool deferBox) {
    Trace->StartTrace();
    navcore::ShowTrace = TraceRecording();
    TraceStart1->SetChecked(navcore::ShowTrace);
    if (navcore::ShowTrace) return true;
    const int code = Trace->TraceFile.ErrorCode();
    const std::string text =
        "Trace not recorded: cannot open " +
        NormalPath(navcore::TraceDir + navcore::TraceStem(Trace->Today()) + ".TRC") + " (" +
        (code != 0 ? std::strerror(code) : "error") + ")";
    if (deferBox) {
        QTimer::singleShot(0, this, [text] { navcore::ErrorBox(text); });
    } else {
        navcore::ErrorBox(text);
    }
    return false;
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
        StartRecording(false);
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
        navcore::ErrorBox("Cannot show the trace " + NormalPath(navcore::TraceDir + name) + ".");
}

void TFrm::ImportTrace1Click(TObject*) {
    PromptSaveRoute();
    if (ChooseTraceFile() != 5) return;
    // The whole name: the route control reads TraceDir + name. A route that cannot take every
    // point raises, and the error box says how many were taken.
    RouteControl->ImportTrace(FFForm->ChosenName());
}

}  // namespace plotter

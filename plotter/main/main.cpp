// The chart plotter: the application, its main window, and the message loop.
//
// A termination signal (SIGTERM, SIGINT, SIGHUP) closes the main window as the user does: the
// quit question is asked and shutdown writes the settings. The environment variable
// KELVANE_TEST_ANSWER ("yes" or "no") answers every question and message box without showing it,
// and writes each one to the standard error, so that scripts can drive the program;
// KELVANE_TEST_CAPTIONS (any value) writes every caption of the main window there too (the chart
// loaded shows in it).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "markers/WaypointDialog.h"
#include "navcore/Globals.h"
#include "navcore/Prompts.h"
#include "navcore/Speaker.h"
#include "platform/Files.h"
#include "plotter/ChartListDialog.h"
#include "plotter/DRForm.h"
#include "plotter/MainWindow.h"
#include "plotter/OptionsDialog.h"
#include "plotter/RouteLoadDialog.h"
#include "plotter/RouteSaveDialog.h"
#include "plotter/TraceChooser.h"
#include "widgets/CoreHooks.h"
#include "widgets/Dialogs.h"
#include "widgets/Forms.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &c, 1);
}

// Signals become a close of the main window, served by the message loop.
void InstallCloseOnSignal() {
    if (pipe(g_signalPipe) != 0) return;
    fcntl(g_signalPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, widgets::Application);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[16];
        while (read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        // A close already waiting for its answer is not asked twice.
        static bool closing = false;
        if (closing || plotter::Frm == nullptr) return;
        closing = true;
        plotter::Frm->Close();
        closing = false;
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

void InstallScriptedAnswers() {
    const char* env = std::getenv("KELVANE_TEST_ANSWER");
    if (env == nullptr || *env == '\0') return;
    std::string answer = env;
    for (char& c : answer)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool yes = answer == "yes" || answer == "ok";
    widgets::SetDialogAnswerHook([yes](const widgets::DialogRequest& r) {
        widgets::TModalResult result = widgets::mrOk;
        if (r.Buttons.Contains(widgets::mbYes)) {
            result = yes ? widgets::mrYes : widgets::mrNo;
        } else if (r.Buttons.Contains(widgets::mbCancel)) {
            result = yes ? widgets::mrOk : widgets::mrCancel;
        }
        std::fprintf(stderr, "kelvane: dialog \"%s\": \"%s\" answered %d\n", r.Caption.c_str(),
                     r.Text.c_str(), result);
        return result;
    });
}

// The warning sound: a wave file named without a directory is looked for in the current
// directory, then beside the program.
std::string WarningPath(const std::string& file) {
    std::string path = file;
    if (!platform::FileExists(path) && file.find('/') == std::string::npos &&
        file.find('\\') == std::string::npos)
        path = navcore::ProgDir + file;
    return path;
}
void PlayWarning(const std::string& file) {
    widgets::PlayWarningSound(WarningPath(file));
}
void PlayWarningNoWait(const std::string& file) {
    widgets::PlayWarningSoundNoWait(WarningPath(file));
}

}  // namespace

int main(int argc, char** argv) {
    widgets::TApplication app(argc, argv);
    app.SetTitle("Kelvane");
    app.SetHelpFile("KVHELP.HLP");
    navcore::SetPromptHooks({widgets::PromptConfirm, widgets::PromptError});
    navcore::SetSoundPlayer(PlayWarning);
    navcore::SetSoundPlayerNoWait(PlayWarningNoWait);
    InstallScriptedAnswers();
    InstallCloseOnSignal();
    if (const char* captions = std::getenv("KELVANE_TEST_CAPTIONS");
        captions != nullptr && *captions != '\0')
        plotter::TFrm::CaptionHook = [](const std::string& caption) {
            std::fprintf(stderr, "kelvane: caption \"%s\"\n", caption.c_str());
        };

    app.CreateForm(plotter::Frm);
    app.CreateForm(plotter::ChartAvail);
    app.CreateForm(plotter::RteSave);
    app.CreateForm(plotter::RteLoad);
    app.CreateForm(plotter::DRForm);
    markers::TRteEdFrm* rteEdFrm = nullptr;
    app.CreateForm(rteEdFrm);
    plotter::Frm->RouteControl->EditForm = rteEdFrm;
    app.CreateForm(plotter::FFForm);
    app.CreateForm(plotter::SetupFrm);
    plotter::Frm->SetWindowState(widgets::wsMaximized);
    // Once the main window is up: the register entries that could not be read.
    QTimer::singleShot(0, plotter::Frm, [] {
        plotter::Frm->ShowSkippedCharts();
        plotter::Frm->ShowSkippedRoutes();
    });
    app.Run();
    return 0;
}

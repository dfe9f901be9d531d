// The chart plotter: the application, its main window, and the message loop.
//
// A termination signal (SIGTERM, SIGINT, SIGHUP) ends the program at once without asking, after
// shutdown's steps (settings written, trace stopped, port closed). The environment variable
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
#include "plotter/WaypointTable.h"
#include "widgets/CoreHooks.h"
#include "widgets/Dialogs.h"
#include "widgets/Forms.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &c, 1);
}

// A termination signal ends the program at once, without the quit question: a system that shuts
// down or a service manager that stops the program waits for no answer. The shutdown steps run
// in order (settings written, trace stopped, port closed), then the process ends, also from
// inside an open dialog.
void InstallEndOnSignal() {
    if (pipe(g_signalPipe) != 0) return;
    fcntl(g_signalPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, widgets::Application);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[16];
        while (read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        const bool written = plotter::Frm == nullptr || plotter::Frm->EndBySignal();
        std::fflush(stdout);
        std::fflush(stderr);
        // Every file is closed by now; the windows and the nested loops of any open dialog are
        // left to the system.
        _exit(written ? 0 : 1);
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
    InstallEndOnSignal();
    if (const char* captions = std::getenv("KELVANE_TEST_CAPTIONS");
        captions != nullptr && *captions != '\0')
        plotter::TFrm::CaptionHook = [](const std::string& caption) {
            std::fprintf(stderr, "kelvane: caption \"%s\"\n", caption.c_str());
        };

    app.CreateForm(plotter::Frm);
    app.CreateForm(plotter::DRForm);
    app.CreateForm(markers::RteEdFrm);
    app.CreateForm(plotter::Browser);
    app.CreateForm(plotter::SetupFrm);
    app.CreateForm(plotter::ChartAvail);
    app.CreateForm(plotter::RteSave);
    app.CreateForm(plotter::RteLoad);
    app.CreateForm(plotter::FFForm);
    plotter::Frm->RouteControl->EditForm = markers::RteEdFrm;
    plotter::Frm->SetWindowState(widgets::wsMaximized);
    // Once the main window is up: the register entries that could not be read.
    QTimer::singleShot(0, plotter::Frm, [] {
        plotter::Frm->ShowSkippedCharts();
        plotter::Frm->ShowSkippedRoutes();
    });
    app.Run();
    return 0;
}

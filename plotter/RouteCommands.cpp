// The route commands of the main window: the route editor and its menu, new, save, save as, the
// route register dialog (open, merge, rename, delete) and activation from the dashboard.
#include <string>
#include <string_view>

#include "base/Exceptions.h"
#include "navcore/Globals.h"
#include "navcore/Prompts.h"
#include "platform/Files.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"
#include "plotter/RouteLoadDialog.h"
#include "plotter/RouteSaveDialog.h"
#include "widgets/Dialogs.h"

namespace plotter {

namespace {

// The same numbers as kAddWaypoints and kInsertWaypoints in the mouse code, whose UtilDblClick
// acts on them. Change both places together.
constexpr uint8_t kAddMode = 3;
constexpr uint8_t kInsertMode = 4;
constexpr widgets::TCursor kRouteAddCursor = 101;
constexpr widgets::TCursor kRouteInsCursor = 102;

// The dialogs' outcomes.
constexpr uint8_t kSaved = 1;
// Replace and merge keep the route list open in RouteLoadClick; rename and delete end it.
constexpr uint8_t kMerge = 6;
constexpr uint8_t kReplace = 7;
constexpr uint8_t kRename = 8;
constexpr uint8_t kDelete = 9;

}  // namespace

// Adds nothing itself. It sets the mode in which each double click on the chart appends a
// waypoint, and the cursor that shows this.
void TFrm::RouteAdd1Click(TObject*) {
    Olay->SetCursor(kRouteAddCursor);
    MouseMode = kAddMode;
}

void TFrm::RouteIns1Click(TObject*) {
    Olay->SetCursor(kRouteInsCursor);
    MouseMode = kInsertMode;
}

void TFrm::RouteDel1Click(TObject*) {
    RouteControl->DeleteSelected();
}

void TFrm::RteEdit1Click(TObject*) {
    RouteControl->EditWaypoint();
}

// When the user wants to save but the save fails or is cancelled, the route stays as it is.
void TFrm::RouteNewClick(TObject*) {
    if (!PromptSaveRoute()) return;
    RouteControl->EmptyRoute();
}

// True means the caller may drop the route: nothing was changed, the user declined to save, or the
// save succeeded. False means the save was wanted but not completed, so the route has to be kept.
bool TFrm::PromptSaveRoute() {
    if (!RouteControl || !RouteControl->Modified) return true;
    if (!navcore::AskSave("Route")) return true;
    return SaveRoute();
}

// Pass added as true only when the register entry was made for this very save; on a failed write
// that entry is deleted. For a route that already had its file the entry has to survive the
// failure.
bool TFrm::WriteRoute(const std::string& file, const std::string& name, bool added) {
    const std::string problem = RouteControl->SaveRouteFile(file, name);
    if (problem.empty()) {
        RouteControl->Modified = false;
        return true;
    }
    std::string text = problem;
    if (added) {
        // The entry made for this save names a file that was not written: it goes again.
        try {
            Routes->DeleteRoute(file);
            Routes->LoadRegister();
        } catch (const std::exception& e) {
            // A second failure is added to the first message, so the user sees both in one box.
            text += std::string("\n") + e.what();
        }
    }
    navcore::ErrorBox(text);
    return false;
}

// On true, file and name are set and the register has an entry whose file is not yet written. The
// caller has to go on with WriteRoute and added true, which removes the entry if the write fails.
bool TFrm::NewRegisterEntry(std::string& file, std::string& name) {
    if (RteSave == nullptr || Routes == nullptr) return false;
    if (RteSave->Ask("") != kSaved) return false;
    name = RteSave->RName->Text();
    try {
        file = Routes->AddRoute(name);
    } catch (const std::exception& e) {
        navcore::ErrorBox(std::string("Route not saved. ") + e.what());
        return false;
    }
    return true;
}

bool TFrm::SaveRoute() {
    std::string file = RouteControl->FileName.str();
    // A route that has its file keeps its own name.
    std::string name = RouteControl->RouteName.str();
    // A route without a file name has not been saved yet, or its file was deleted in
    // RouteLoadClick; both go on to ask for a name.
    if (!file.empty()) return WriteRoute(file, name, false);
    if (!NewRegisterEntry(file, name)) return false;
    return WriteRoute(file, name, true);
}

// Asks nothing and opens no box: the outcome goes back as text, which is empty when there is
// nothing to keep. The route gets a register entry of its own even if it already has a file.
std::string TFrm::KeepRouteOnSignal() {
    if (!RouteControl || !RouteControl->Modified || RouteControl->RouteIsEmpty()) return {};
    const std::string name = RouteControl->RouteName.str();
    const std::string lost =
        "The modified route" + (name.empty() ? "" : " \"" + name + "\"") + " is lost: ";
    if (Routes == nullptr) return lost + "there is no route register.";
    // The name is cut so that the mark fits the register's 40 characters.
    constexpr std::string_view kMark = "(unsaved)";
    // The extra 1 is the space before the mark. With 40 characters and a mark of 9, 30 are left
    // for the name, so a name of 35 loses its last 5.
    const std::size_t room = decltype(RouteControl->RouteName)::kMax - kMark.size() - 1;
    const std::string entry =
        name.empty() ? std::string(kMark) : name.substr(0, room) + " " + std::string(kMark);
    std::string file;
    try {
        file = Routes->AddRoute(entry);
    } catch (const std::exception& e) {
        return lost + e.what();
    }
    const std::string problem = RouteControl->SaveRouteFile(file, entry);
    if (!problem.empty()) {
        std::string text = lost + problem;
        try {
            // Without its file the new entry would lead nowhere, so it is taken out again.
            Routes->DeleteRoute(file);
        } catch (const std::exception& e) {
            text += std::string(" ") + e.what();
        }
        return text;
    }
    return "The modified route is saved as \"" + entry + "\" in " +
           platform::ShownPath(platform::ResolvePath(RouteControl->Dir + file)) + ".";
}

void TFrm::RouteSaveClick(TObject*) {
    SaveRoute();
}

// Asks for a name even when the route already has a file, unlike RouteSaveClick.
void TFrm::RouteSaveAsClick(TObject*) {
    std::string file;
    std::string name;
    if (!NewRegisterEntry(file, name)) return;
    WriteRoute(file, name, true);
}

// A null Sender marks a call from LoadRoute1Click or the dashboard, where the list serves only to
// pick a route and offers no rename or delete.
void TFrm::RouteLoadClick(TObject* Sender) {
    if (!PromptSaveRoute()) return;
    if (RteLoad == nullptr || Routes == nullptr) return;
    RteLoad->RteRename->SetVisible(Sender != nullptr);
    RteLoad->RteDelete->SetVisible(Sender != nullptr);
    // Goes round again after a replace or merge, so that several routes can be merged in one
    // visit; every other outcome leaves. The list and the merge button are set afresh on each
    // round, since merging needs a route with waypoints.
    for (;;) {
        RteLoad->RteMerge->SetEnabled(RouteControl->Count != 0);
        RteLoad->SetCaption("Available Routes");
        if (RteLoad->FillList(*Routes) == 0) return;
        const uint8_t outcome = RteLoad->Choose();
        const std::string file = RteLoad->SelectedFile;
        const std::string name = RteLoad->SelectedName.str();
        if (outcome == kReplace || outcome == kMerge) {
            const std::string problem =
                RouteControl->LoadRouteFile(file, name, outcome == kReplace);
            if (!problem.empty()) navcore::ErrorBox(problem);
            continue;
        }
        // Worked out before the rename or delete, while the file name on screen still matches the
        // chosen entry. Upper and lower case count as equal.
        const bool shown =
            !file.empty() && platform::SameTextAscii(file, RouteControl->FileName.str());
        if (outcome == kRename) {
            if (RteSave == nullptr || RteSave->Ask(name) != kSaved) return;
            const std::string newName = RteSave->RName->Text();
            try {
                Routes->RenameRoute(file, newName);
            } catch (const std::exception& e) {
                navcore::ErrorBox(std::string("Route not renamed. ") + e.what());
                return;
            }
            // The route on screen is that route: it takes the new name too.
            if (shown) RouteControl->RouteName = newName;
            Routes->LoadRegister();
        } else if (outcome == kDelete) {
            try {
                Routes->DeleteRoute(file);
            } catch (const std::exception& e) {
                navcore::ErrorBox(std::string("Route not deleted. ") + e.what());
                Routes->LoadRegister();
                return;
            }
            // The route on screen has no file any more: its next Save asks for a name.
            if (shown) RouteControl->FileName = "";
            Routes->LoadRegister();
        }
        return;
    }
}

// An active route has to be deactivated first, so that it is not replaced while it is being
// followed.
void TFrm::LoadRoute1Click(TObject*) {
    if (ActivateRoute1->Checked()) {
        navcore::ErrorBox("Route Is Active. Deactivate to open new route");
        return;
    }
    RouteLoadClick(nullptr);
    RouteControl->SetNavigating(true);
}

// Enters the route editor in insert mode. Finish1Click undoes each of these steps, so whatever is
// added here needs its counterpart there.
void TFrm::RouteOnClick(TObject*) {
    Map->SetPopupMenu(RtePopup);
    Img->SetPopupMenu(RtePopup);
    Olay->SetPopupMenu(RtePopup);
    Olay->SetCursor(kRouteInsCursor);
    MouseMode = kInsertMode;
    RouteControl->SetNavigating(false);
    // While this is set, Parameters1Click leaves mouse mode and menus alone and DashBoardDblClick
    // does nothing.
    RouteEditing = true;
}

void TFrm::Finish1Click(TObject*) {
    // The route stays on the chart whatever the answer: leaving the editor loses nothing.
    PromptSaveRoute();
    // Back to navigating before the waypoints are renumbered and the normal menus return.
    RouteControl->SetNavigating(true);
    RouteControl->Renumber();
    Map->SetPopupMenu(NormalPopup);
    Img->SetPopupMenu(NormalPopup);
    Olay->SetPopupMenu(NormalPopup);
    // The cursor, the mouse mode and the chart menu as automatic loading says.
    ApplyAutoMode();
    RouteEditing = false;
}

void TFrm::DashBoardDblClick(TObject*) {
    // The editor's markers are free; activation waits until the editor is left.
    if (RouteEditing) return;
    // RteActiveClick switches the route on or off by the menu's check mark, so the question asked
    // here follows whether a route is being followed.
    if (RouteControl->Following) {
        if (widgets::MessageDlg("Deactivate Route", widgets::mtConfirmation, widgets::mbYesNo, 0) ==
            widgets::mrYes)
            RteActiveClick(nullptr);
        return;
    }
    if (widgets::MessageDlg("Activate Route", widgets::mtConfirmation, widgets::mbYesNo, 0) !=
        widgets::mrYes)
        return;
    // With no route on the chart, one is chosen from the register before the activation.
    if (RouteControl->RouteIsEmpty()) {
        RouteLoadClick(nullptr);
        RouteControl->SetNavigating(true);
    }
    RteActiveClick(nullptr);
}

}  // namespace plotter

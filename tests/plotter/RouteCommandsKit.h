// Test helpers for the route commands: the main window on the Harbour chart with the two route
// dialogs, message boxes answered from a script, and the dialogs' modal showings driven by a
// script of steps, each run once its form's modal loop has started.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChartTestKit.h"
#include "base/RecordFile.h"
#include "markers/RouteControl.h"
#include "navcore/Prompts.h"
#include "plotter/RouteLoadDialog.h"
#include "plotter/RouteSaveDialog.h"
#include "widgets/CoreHooks.h"
#include "widgets/Dialogs.h"

namespace kvtest {

// Message boxes answered in turn from `answers`; each question asked is recorded. A question
// beyond the script is a test failure and is answered No (or Cancel).
class ScriptedAnswers {
  public:
    ScriptedAnswers() {
        widgets::SetDialogAnswerHook([this](const widgets::DialogRequest& r) {
            asked.push_back(r.Text);
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected box: " << r.Text;
                return r.Buttons.Contains(widgets::mbNo) ? widgets::mrNo : widgets::mrCancel;
            }
            const widgets::TModalResult a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~ScriptedAnswers() { widgets::SetDialogAnswerHook(nullptr); }
    std::deque<widgets::TModalResult> answers;
    std::vector<std::string> asked;
};

// The route dialogs' showings, each served by the next step of the script. A showing beyond the
// script is a test failure and is closed as the window manager closes it.
class FormScript {
  public:
    using Step = std::function<void(widgets::TForm&)>;
    FormScript() {
        widgets::SetModalFormHook([this](widgets::TForm& f) {
            shown.push_back(f.Caption());
            if (steps.empty()) {
                ADD_FAILURE() << "unexpected dialog: " << f.Caption();
                f.Close();
                return;
            }
            Step s = std::move(steps.front());
            steps.pop_front();
            s(f);
            // Every step ends the showing; one that left it open would hang the test.
            if (f.Modal() && f.ModalResult() == widgets::mrNone) {
                ADD_FAILURE() << "the step left " << f.Caption() << " open";
                f.Close();
            }
        });
    }
    ~FormScript() { widgets::SetModalFormHook(nullptr); }
    // The name dialog: `name` typed, then "Save" (or "Cancel").
    void Name(const std::string& name, bool save = true) {
        steps.push_back([name, save](widgets::TForm& f) {
            auto& d = dynamic_cast<plotter::TRteSave&>(f);
            d.RName->SetText(name);
            (save ? d.Button1 : d.Button2)->Click();
        });
    }
    // The register dialog: the row of `name` (the `nth` of that name, from 0) selected, then
    // `button` pressed.
    void Pick(const std::string& name, widgets::TButton* plotter::TRteLoad::*button, int nth = 0) {
        steps.push_back([name, button, nth](widgets::TForm& f) {
            auto& d = dynamic_cast<plotter::TRteLoad&>(f);
            SelectRow(d, name, nth);
            (d.*button)->Click();
        });
    }
    // The register dialog closed with "Close".
    void CloseList() {
        steps.push_back(
            [](widgets::TForm& f) { dynamic_cast<plotter::TRteLoad&>(f).RteCancel->Click(); });
    }
    static void SelectRow(plotter::TRteLoad& d, const std::string& name, int nth) {
        const std::vector<std::string> items = d.RouteList->Items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == name && nth-- == 0) {
                d.RouteList->SetItemIndex(static_cast<int32_t>(i));
                return;
            }
        ADD_FAILURE() << "no row " << name;
    }
    std::deque<Step> steps;
    std::vector<std::string> shown;
};

// The main window on the Harbour chart (1000 x 800 pixels, 50 30 N 1 30 W to 50 20 N 1 10 W),
// routes in ROUTES/, the two route dialogs made, questions answered by script.
class RouteCommandsFixture : public ChartFixture {
  protected:
    void StartRoutes(const std::string& register_ = "", bool automatic = false) {
        std::filesystem::create_directories(home->Path("ROUTES"));
        if (!register_.empty()) home->Write("KELROUTE.DIR", register_);
        navcore::SetPromptHooks({widgets::PromptConfirm, widgets::PromptError});
        WriteChart("HARBOUR.BMP", PatternChart(1000, 800));
        Start({kHarbourEntry}, std::string("[Program Setup]\r\nShow Time=5\r\n") +
                                   "[Program State]\r\nShow Trace=0\r\nAuto Scroll=" +
                                   (automatic ? "1" : "0") + "\r\n");
        Load("Harbour");
        save = std::make_unique<plotter::TRteSave>();
        plotter::RteSave = save.get();
        load = std::make_unique<plotter::TRteLoad>();
        plotter::RteLoad = load.get();
    }
    void TearDown() override {
        base::SetReplaceFault(std::nullopt);
        widgets::SetModalFormHook(nullptr);
        plotter::RteSave = nullptr;
        plotter::RteLoad = nullptr;
        save.reset();
        load.reset();
        ChartFixture::TearDown();
        navcore::SetPromptHooks({});
    }
    markers::TRouteControl& Route() { return *frm->RouteControl; }
    // Waypoints appended at chart pixels.
    void Waypoints(const std::vector<navcore::TPoint>& points) {
        for (const navcore::TPoint& p : points)
            Route().AppendWaypoint(p);
    }
    // The positions of the route's waypoints in order.
    std::vector<navcore::TLatLon> Positions() {
        std::vector<navcore::TLatLon> out;
        for (markers::Tmark* m = Route().FirstMark; m != nullptr; m = m->Next)
            out.push_back(m->Waypoint().Position());
        return out;
    }
    // The register file's text.
    std::string Register() const { return home->Read("KELROUTE.DIR"); }

    std::unique_ptr<plotter::TRteSave> save;
    std::unique_ptr<plotter::TRteLoad> load;
    ScriptedAnswers answers;
    FormScript forms;
};

}  // namespace kvtest

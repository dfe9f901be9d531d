// The route commands of the main window and the two route dialogs, on the offscreen platform:
// the editor's menu and mouse modes, save and save as with the name dialog, the register dialog's
// loop (replace, merge, rename, delete), a failed save or load said and nothing lost, Cancel in
// the name dialog stopping the command that asked, activation, the autopilot switch and the
// dashboard's double click.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "RouteCommandsKit.h"
#include "base/RecordFile.h"
#include "markers/RouteFile.h"
#include "navcore/Globals.h"
#include "platform/Profile.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"

namespace {

namespace fs = std::filesystem;
using plotter::MouseMode;
using plotter::TRteLoad;
using widgets::mrCancel;
using widgets::mrNo;
using widgets::mrOk;
using widgets::mrYes;

// Compared word for word with the texts ScriptedAnswers records, so a change of the wording in the
// program must be made here too.
const std::string kSaveQuestion = "Route is not saved. Save?";

// What the window system delivers for a double click: press, release, the double click that
// stands for the second press, its release.
void DoubleClick(QWidget* w, QPoint at) {
    // The two events of an ordinary click come first, so a test using this also shows that the
    // single click before the double click does no extra work.
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// Adds route making, saving and file measuring to the fixture. The helpers work through the main
// window's commands and the route control, so a test must have called StartRoutes before it uses
// them.
class RouteCommands : public kvtest::RouteCommandsFixture {
  protected:
    // A route of n waypoints along the chart's upper half, 100 pixels apart.
    void MakeRoute(int n) {
        // The x positions are 100, 200, 300 and so on at y 150: MakeRoute(3) ends at (300, 150).
        // Tests that append a further point rely on this to place it beyond or away from the row.
        for (int i = 0; i < n; ++i)
            Waypoints({{static_cast<int16_t>(100 + 100 * i), 150}});
        // Appending must mark the route modified, as the save questions depend on that flag. A
        // fatal assertion here leaves MakeRoute but not the test that called it.
        ASSERT_TRUE(Route().Modified);
    }
    // Saves the route shown as a new register entry named `name`; its file.
    std::string SaveNew(const std::string& name) {
        // The step is queued before the click because the dialog opens, is served and closes
        // inside RouteSaveAsClick; queued later, the showing would count as unexpected. If the
        // save failed, the file name returned is the one the route had before.
        forms.Name(name);
        frm->RouteSaveAsClick(nullptr);
        return Route().FileName.str();
    }
    // Gives -1 when the size cannot be read, so that a missing file differs from an empty one. The
    // tests compare with multiples of 63, the bytes one waypoint takes in a route file, with
    // nothing before or after them.
    int64_t Size(const std::string& file) const {
        std::error_code ec;
        const auto n = fs::file_size(home->Path("ROUTES/" + file), ec);
        return ec ? -1 : static_cast<int64_t>(n);
    }
};

// --- The editor ------------------------------------------------------------------------------

TEST_F(RouteCommands, TheEditorTakesItsMenuAndMouseModesAndLeavesThemAsAutomaticLoadingSays) {
    // Auto Scroll is read from the settings StartRoutes writes, so each value needs a fresh home
    // and window; hence the TearDown and SetUp inside the test. TearDown also removes the hook
    // that FormScript's constructor set, so the body keeps to commands that open no dialog.
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic loading" : "manual");
        TearDown();
        SetUp();
        // The answer script is a member of the fixture and lives through the TearDown and SetUp
        // above. Without the clearing, the second pass would still hold the first pass's question
        // and the exact comparison below would fail.
        answers.asked.clear();
        StartRoutes("", automatic);
        frm->RouteOnClick(nullptr);
        EXPECT_TRUE(frm->RouteEditing);
        EXPECT_FALSE(Route().Navigating) << "the markers are free in the editor";
        for (widgets::TPopupMenu* m :
             {frm->Map->PopupMenu(), frm->Img->PopupMenu(), frm->Olay->PopupMenu()})
            EXPECT_EQ(m, frm->RtePopup);
        // The editor opens in the state RouteIns1Click sets, cursor 102 with mode 4. Add changes
        // both to 101 and 3, and Insert brings them back, so cursor and mode have to move as a
        // pair.
        EXPECT_EQ(frm->Olay->Cursor(), 102);
        EXPECT_EQ(MouseMode, 4);
        frm->RouteAdd1Click(nullptr);
        EXPECT_EQ(frm->Olay->Cursor(), 101);
        EXPECT_EQ(MouseMode, 3);
        frm->RouteIns1Click(nullptr);
        EXPECT_EQ(frm->Olay->Cursor(), 102);
        EXPECT_EQ(MouseMode, 4);

        // A double click on the chart puts a waypoint there.
        const QPoint at(120, 140);
        QTest::mouseMove(frm->Olay, at);
        DoubleClick(frm->Olay, at);
        // One waypoint and not two: the helper delivers a complete single click before the double
        // click, and just one of them may add a point.
        ASSERT_EQ(Route().Count, 1);

        // Leaving asks about the new waypoint; No keeps it unsaved on the chart.
        answers.answers = {mrNo};
        frm->Finish1Click(nullptr);
        EXPECT_EQ(answers.asked, std::vector<std::string>{kSaveQuestion});
        EXPECT_FALSE(frm->RouteEditing);
        EXPECT_TRUE(Route().Navigating);
        EXPECT_EQ(Route().Count, 1);
        for (widgets::TPopupMenu* m :
             {frm->Map->PopupMenu(), frm->Img->PopupMenu(), frm->Olay->PopupMenu()})
            EXPECT_EQ(m, frm->NormalPopup);
        // Auto Scroll=1 leaves the default cursor and mode 0, Auto Scroll=0 leaves cursor 100 and
        // mode 1. The editor's own pair, 102 and 4, must not survive in either case.
        EXPECT_EQ(frm->Olay->Cursor(), automatic ? widgets::crDefault : widgets::TCursor{100});
        EXPECT_EQ(MouseMode, automatic ? 0 : 1);
        EXPECT_EQ(frm->Routing1->Visible(), !automatic) << "the chart menu follows the mode";
    }
}

// Covers deleting a selected waypoint and both ways New can go: through the save question when the
// route is modified, and straight to an empty chart when it is not.
TEST_F(RouteCommands, DeleteEditAndNewActOnTheRoute) {
    StartRoutes();
    MakeRoute(3);
    // Gives the second of the three waypoints the selected look without touching the others.
    // RouteDel1Click is passed no waypoint, so the selection is what it has to work from.
    Route().FirstMark->Next->SetLook(markers::kThisOnly, markers::kLookSelected);
    frm->RouteDel1Click(nullptr);
    EXPECT_EQ(Route().Count, 2);

    // New on a modified route asks first; Yes saves it, then the chart is empty.
    answers.answers = {mrYes};
    // Yes alone is not enough: the route has no file yet, so the save goes on to the name dialog,
    // which needs its own step. Both scripts must be filled before the click, as it runs through
    // to the end.
    forms.Name("Two");
    frm->RouteNewClick(nullptr);
    EXPECT_TRUE(Route().RouteIsEmpty());
    // The file name has to go with the waypoints. If it stayed, the next Save would write the new
    // route over the file of "Two".
    EXPECT_EQ(Route().FileName.str(), "");
    // The search is for the value because the program picks the file name that stands before the
    // equals sign.
    EXPECT_NE(Register().find("=Two"), std::string::npos);
    // An unmodified route is emptied without a question.
    MakeRoute(1);
    // MakeRoute leaves the flag set. Clearing it by hand shows that New decides by the flag, even
    // for a route with a waypoint and no file.
    Route().Modified = false;
    frm->RouteNewClick(nullptr);
    EXPECT_TRUE(Route().RouteIsEmpty());
    EXPECT_EQ(answers.asked, std::vector<std::string>{kSaveQuestion});
}

// --- Save and Save As ------------------------------------------------------------------------

TEST_F(RouteCommands, SaveAsksForANameOnceThenWritesTheSameFileUnderTheRoutesOwnName) {
    StartRoutes();
    MakeRoute(3);
    // Stale text is put in the field so that the check for an empty start proves that the showing
    // clears it.
    save->RName->SetText("left from before");
    // Starts with a text that differs from the expected empty one; if the step never ran, the
    // comparison would fail instead of passing by accident.
    std::string shownWith = "<not shown>";
    // Written out instead of using forms.Name because the field must be read before the name is
    // typed. Capturing locals by reference works since the step runs inside RouteSaveClick.
    forms.steps.push_back([&](widgets::TForm& f) {
        auto& d = dynamic_cast<plotter::TRteSave&>(f);
        shownWith = d.RName->Text();
        d.RName->SetText("Solent");
        d.Button1->Click();
    });
    frm->RouteSaveClick(nullptr);
    EXPECT_EQ(shownWith, "") << "the name field starts empty";
    const std::string file = Route().FileName.str();
    // Fatal, because with an empty name Size would look at the ROUTES directory itself and the
    // register comparison would mean nothing.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(Route().RouteName.str(), "Solent");
    EXPECT_FALSE(Route().Modified);
    EXPECT_EQ(Size(file), 3 * 63);
    EXPECT_EQ(Register(), "[Register List]\r\n" + file + "=Solent\r\n");

    // The second Save writes the same file without asking, under the route's own name, whatever
    // the name field holds.
    save->RName->SetText("Other");
    // The fourth waypoint makes the second write visible: the file grows from 189 to 252 bytes
    // while its name stays the same.
    Waypoints({{500, 150}});
    frm->RouteSaveClick(nullptr);
    // Still the one showing from the first Save; a second would also have been reported by the
    // form script, which has no step left.
    EXPECT_EQ(forms.shown.size(), 1u);
    EXPECT_EQ(Route().FileName.str(), file);
    EXPECT_EQ(Route().RouteName.str(), "Solent");
    EXPECT_EQ(Size(file), 4 * 63);
    EXPECT_EQ(Register(), "[Register List]\r\n" + file + "=Solent\r\n");
    EXPECT_TRUE(answers.asked.empty());
}

// Save As never reuses the route's current file: each call makes another file name and register
// entry, and the route shown goes over to the new one. The register entry is made even when there
// are no waypoints to write.
TEST_F(RouteCommands, SaveAsMakesANewEntryEachTimeAndAnEmptyRouteWritesNoFile) {
    StartRoutes();
    MakeRoute(2);
    const std::string first = SaveNew("Solent");
    Waypoints({{300, 300}});
    const std::string second = SaveNew("Solent west");
    // The size checks below prove that the first file was left alone only if the two names differ.
    ASSERT_NE(first, second);
    EXPECT_EQ(Size(first), 2 * 63) << "the earlier file stays as it was";
    EXPECT_EQ(Size(second), 3 * 63);
    EXPECT_EQ(Route().RouteName.str(), "Solent west");
    EXPECT_EQ(plotter::Routes->Count(), 2);

    // SaveNew left the route unmodified, so New asks nothing. The answer script is empty and a
    // question here would fail the test.
    frm->RouteNewClick(nullptr);
    forms.Name("Nothing yet");
    frm->RouteSaveAsClick(nullptr);
    EXPECT_EQ(plotter::Routes->Count(), 3);
    // The entry saved last stands first, which fits an order by name: "Nothing yet" comes before
    // "Solent" and "Solent west".
    EXPECT_EQ(plotter::Routes->Entries()[0].Name.str(), "Nothing yet");
    const std::string empty = plotter::Routes->Entries()[0].FileName.str();
    EXPECT_EQ(Size(empty), -1) << "no file for an empty route";
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(RouteCommands, CancelInTheNameDialogChangesNothing) {
    StartRoutes();
    MakeRoute(2);
    // The name is typed before Cancel is pressed, so the test also shows that typed text is
    // dropped. It is done for Save and for Save As, which reach the same dialog from different
    // commands.
    forms.Name("Solent", false);
    frm->RouteSaveClick(nullptr);
    forms.Name("Solent", false);
    frm->RouteSaveAsClick(nullptr);
    // A close by the window manager is a Cancel too.
    save->Outcome = 1;  // left from an earlier showing
    forms.steps.push_back([](widgets::TForm& f) { f.Close(); });
    frm->RouteSaveClick(nullptr);
    // Closing the form presses neither button, so the dialog itself must replace the 1 of an
    // accepted name by the 3 of Cancel. A value left standing would make the caller save under a
    // name nobody confirmed.
    EXPECT_EQ(save->Outcome, 3);
    EXPECT_EQ(forms.shown.size(), 3u);
    EXPECT_TRUE(Route().Modified);
    EXPECT_EQ(Route().FileName.str(), "");
    EXPECT_EQ(plotter::Routes->Count(), 0);
    // StartRoutes wrote no register for this test, so the file would exist only if one of the
    // cancelled commands had created it.
    EXPECT_FALSE(fs::exists(home->Path("KELROUTE.DIR")));
}

TEST_F(RouteCommands, TheNameDialogRefusesEmptyBlankAndLeadingBlankNames) {
    StartRoutes();
    // Three blanks get the message for an empty name although they also start with a blank, so the
    // empty check wins. Double blanks inside a name and a blank at its end are accepted.
    const struct {
        const char* name;
        const char* message;  // nullptr: accepted
    } cases[] = {{"", "Name must not be empty"},
                 {"   ", "Name must not be empty"},
                 {" Solent", "Name must not start with Space"},
                 {"Solent", nullptr},
                 {"Solent  east ", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.name + "'");
        answers.asked.clear();
        // An answer is queued just for the refused names. A box shown for an accepted name would
        // therefore find the script empty and fail.
        if (c.message != nullptr) answers.answers = {mrOk};
        bool openAfter = false;
        forms.steps.push_back([&](widgets::TForm& f) {
            auto& d = dynamic_cast<plotter::TRteSave&>(f);
            d.RName->SetText(c.name);
            d.Button1->Click();
            // Read straight after the click: mrNone means that the modal loop goes on. Cancel must
            // then end the showing, or the form script would report that the step left the dialog
            // open.
            openAfter = d.ModalResult() == widgets::mrNone;
            if (openAfter) d.Button2->Click();
        });
        // Ask is called directly, so neither the route nor the register takes part. It returns 1
        // for an accepted name and 3 for Cancel.
        const uint8_t outcome = save->Ask("");
        if (c.message != nullptr) {
            EXPECT_EQ(answers.asked, std::vector<std::string>{c.message});
            EXPECT_TRUE(openAfter) << "the dialog stays open";
            EXPECT_EQ(outcome, 3);
        } else {
            EXPECT_TRUE(answers.asked.empty());
            EXPECT_FALSE(openAfter);
            EXPECT_EQ(outcome, 1);
        }
    }
    EXPECT_EQ(save->RName->MaxLength(), 30);
    EXPECT_EQ(save->Caption(), "Save Route");
}

// --- A failed save ---------------------------------------------------------------------------

TEST_F(RouteCommands, AFailedSaveIsSaidKeepsTheRouteModifiedAndTakesBackTheNewEntry) {
    // The entry that is already there shows that taking back removes just the new line and leaves
    // the rest of the register as it was.
    StartRoutes("[Register List]\r\n1.RTE=Home\r\n");
    MakeRoute(3);
    base::SetReplaceFault(base::TReplaceStep::Write, ENOSPC);
    answers.answers = {mrOk};
    forms.Name("Solent");
    frm->RouteSaveClick(nullptr);
    ASSERT_EQ(answers.asked.size(), 1u);
    // rfind with start 0 matches at the beginning of the text only, so this means "starts with".
    // The path that follows is left out of the comparison.
    EXPECT_EQ(answers.asked[0].rfind("Route not saved. Cannot write file ", 0), 0u)
        << answers.asked[0];
    EXPECT_NE(answers.asked[0].find("No space left on device"), std::string::npos);
    EXPECT_TRUE(Route().Modified);
    // With the file name still empty, the next Save asks for a name again instead of writing to a
    // file that has no entry.
    EXPECT_EQ(Route().FileName.str(), "");
    EXPECT_EQ(Register(), "[Register List]\r\n1.RTE=Home\r\n") << "the new entry is taken back";
    EXPECT_EQ(plotter::Routes->Count(), 1);
    EXPECT_EQ(plotter::Routes->FileOf("Solent"), "");

    // A route that has its file keeps its entry; the old file stays whole.
    base::SetReplaceFault(std::nullopt);
    const std::string file = SaveNew("Solent");
    ASSERT_EQ(Size(file), 3 * 63);
    Waypoints({{500, 150}});
    // A different step and error than before, now for a route that has its file. The fault stays
    // in force until it is reset, so the save at quit below fails as well.
    base::SetReplaceFault(base::TReplaceStep::Create, EROFS);
    answers.answers = {mrOk};
    frm->RouteSaveClick(nullptr);
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_NE(answers.asked[1].find("Read-only file system"), std::string::npos);
    EXPECT_TRUE(Route().Modified);
    EXPECT_EQ(Route().FileName.str(), file);
    // The route now has four waypoints but the file still has the bytes of three: the failed write
    // never reached the old contents.
    EXPECT_EQ(Size(file), 3 * 63);
    EXPECT_NE(Register().find(file + "=Solent"), std::string::npos);

    // At quit a failed save keeps the program open with the route.
    answers.answers = {mrYes, mrYes, mrOk};
    // Starts as true so that the false expected below must come from the handler. Three boxes are
    // answered: the one quitting shows first, the save question and the error, which brings the
    // count from 2 to 5.
    bool canClose = true;
    frm->FormCloseQuery(frm.get(), canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(answers.asked.size(), 5u);
    EXPECT_TRUE(Route().Modified);
}

// --- Cancel after "Yes" to the question ------------------------------------------------------

TEST_F(RouteCommands, CancelInTheNameDialogAfterYesStopsTheCommandThatAsked) {
    // The register needs an entry here. With an empty one the open commands show no register
    // dialog in any case, and its absence would prove nothing about Cancel.
    StartRoutes("[Register List]\r\n1.RTE=Home\r\n");
    fs::copy_file(home->Path("KELCHART.DIR"), home->Path("ROUTES/1.RTE"));  // never read
    MakeRoute(3);
    const std::vector<navcore::TLatLon> before = Positions();
    bool canClose = true;
    // Each case gives the command and the answers up to Yes at the save question. Quitting shows
    // another box first and so takes two. One route serves all four cases because each must leave
    // it unchanged.
    const struct {
        const char* command;
        std::function<void()> run;
        std::vector<widgets::TModalResult> answers;
    } cases[] = {
        {"new", [&] { frm->RouteNewClick(nullptr); }, {mrYes}},
        {"open", [&] { frm->RouteLoadClick(frm->Load3); }, {mrYes}},
        {"open from the chart menu", [&] { frm->LoadRoute1Click(nullptr); }, {mrYes}},
        {"quit", [&] { frm->FormCloseQuery(frm.get(), canClose); }, {mrYes, mrYes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        answers.asked.clear();
        answers.answers.assign(c.answers.begin(), c.answers.end());
        forms.shown.clear();
        forms.Name("Solent", false);
        c.run();
        // Looks at the last question only, since the quit case has one more in front of it.
        EXPECT_EQ(answers.asked.back(), kSaveQuestion);
        EXPECT_EQ(forms.shown, std::vector<std::string>{"Save Route"}) << "no register dialog";
        EXPECT_EQ(Positions(), before);
        EXPECT_TRUE(Route().Modified);
    }
    EXPECT_FALSE(canClose) << "the program stays open";

    // "No" goes on without saving: the program may close.
    answers.answers = {mrYes, mrNo};
    // Set to false beforehand, so the handler has to grant the close itself.
    canClose = false;
    frm->FormCloseQuery(frm.get(), canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(plotter::Routes->Count(), 1);
}

// --- The register dialog ---------------------------------------------------------------------

TEST_F(RouteCommands, ReplaceAndMergeComeBackToTheDialogUntilItIsClosed) {
    StartRoutes();
    MakeRoute(2);
    const std::vector<navcore::TLatLon> two = Positions();
    SaveNew("Two");
    frm->RouteNewClick(nullptr);
    Waypoints({{700, 400}, {700, 500}, {700, 600}});
    const std::vector<navcore::TLatLon> three = Positions();
    SaveNew("Three");
    frm->RouteNewClick(nullptr);

    // Both flags start at the opposite of what is expected, so a step that does not run makes the
    // checks fail.
    bool mergeEnabled = true;
    bool renameShown = false;
    forms.steps.push_back([&](widgets::TForm& f) {
        auto& d = dynamic_cast<TRteLoad&>(f);
        mergeEnabled = d.RteMerge->isEnabled();
        renameShown = d.RteRename->Visible() && d.RteDelete->Visible();
        EXPECT_EQ(d.Caption(), "Available Routes");
        EXPECT_EQ(d.RouteList->Items(), (std::vector<std::string>{"Three", "Two"}));
        kvtest::FormScript::SelectRow(d, "Two", 0);
        d.RteReplace->Click();
    });
    bool mergeAfter = false;
    forms.steps.push_back([&](widgets::TForm& f) {
        auto& d = dynamic_cast<TRteLoad&>(f);
        // Replace has put the two waypoints of "Two" on the chart before the dialog returns, so
        // Merge now has something to join to.
        mergeAfter = d.RteMerge->isEnabled();
        kvtest::FormScript::SelectRow(d, "Three", 0);
        d.RteMerge->Click();
    });
    forms.CloseList();
    frm->RouteLoadClick(frm->Load3);
    EXPECT_FALSE(mergeEnabled) << "nothing to merge into an empty route";
    EXPECT_TRUE(mergeAfter);
    EXPECT_TRUE(renameShown);
    EXPECT_EQ(forms.shown, (std::vector<std::string>{"Save Route", "Save Route", "Available Routes",
                                                     "Available Routes", "Available Routes"}));
    // Joining two routes gives a new name and drops the file name. Keeping the file of "Two" would
    // let the next Save overwrite that route with all five waypoints.
    EXPECT_EQ(Route().RouteName.str(), "Merged Routes");
    EXPECT_EQ(Route().FileName.str(), "") << "a merged route has no file yet";
    EXPECT_EQ(Route().Count, 5);
    // The nearest ends: the end of "Two" (x 200) lies nearer to "Three"'s start than the rest.
    std::vector<navcore::TLatLon> merged = two;
    // In pixels, the end of "Two" at (200, 150) is about 559 from the start of "Three" at (700,
    // 400). The other pairs of ends are about 650, 673 and 750 apart, so neither route is turned
    // round and "Three" follows "Two".
    merged.insert(merged.end(), three.begin(), three.end());
    EXPECT_EQ(Positions(), merged);
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(RouteCommands, MergeOrReplaceWithNothingSelectedCloseAndADoubleClickMerges) {
    StartRoutes();
    MakeRoute(2);
    const std::vector<navcore::TLatLon> two = Positions();
    SaveNew("Two");
    // With no row selected both buttons give outcome 3, the same as Close. The command ends after
    // that one showing, so no Close step is queued.
    for (widgets::TButton* TRteLoad::*button : {&TRteLoad::RteMerge, &TRteLoad::RteReplace}) {
        forms.steps.push_back([button](widgets::TForm& f) {
            auto& d = dynamic_cast<TRteLoad&>(f);
            d.RouteList->SetItemIndex(-1);
            (d.*button)->Click();
        });
        frm->RouteLoadClick(frm->Load3);
        EXPECT_EQ(load->Outcome, 3);
        EXPECT_EQ(Route().RouteName.str(), "Two") << "nothing loaded or merged";
        EXPECT_EQ(Route().Count, 2);
    }
    frm->RouteNewClick(nullptr);
    // With the route empty Merge is disabled, but a double click on a name still merges: the
    // route becomes that one.
    forms.steps.push_back([](widgets::TForm& f) {
        auto& d = dynamic_cast<TRteLoad&>(f);
        QCoreApplication::processEvents();  // the list laid out
        const QRect row = d.RouteList->visualItemRect(d.RouteList->item(0));
        // Mouse events for a list go to its viewport, and the row's rectangle is in the viewport's
        // coordinates. The register has one entry, so item 0 is "Two".
        DoubleClick(d.RouteList->viewport(), row.center());
    });
    forms.CloseList();
    frm->RouteLoadClick(frm->Load3);
    EXPECT_EQ(Positions(), two);
    // Merging into an empty route keeps the loaded route's own name; "Merged Routes" is for two
    // routes that were really joined.
    EXPECT_EQ(Route().RouteName.str(), "Two");
    EXPECT_EQ(forms.shown.size(), 5u) << "the name, twice nothing chosen, the double click, Close";
}

TEST_F(RouteCommands, AClickOrDoubleClickBelowTheLastNameChoosesNothing) {
    StartRoutes("[Register List]\r\n1.RTE=Home\r\n2.RTE=Away\r\n");
    // The dialog is filled and shown directly, without a command or modal loop, so the effect of
    // each click on its fields can be read at once.
    TRteLoad& d = *load;
    d.FillList(*plotter::Routes);
    d.show();
    QCoreApplication::processEvents();
    // The list shows "Away" before "Home", although the register has them the other way round;
    // item 1 is therefore "Home", the last row.
    const QRect last = d.RouteList->visualItemRect(d.RouteList->item(1));
    const QPoint below(last.center().x(), last.bottom() + 40);
    // The point must lie inside the viewport but below the rows. Outside it, the clicks would
    // prove nothing about the empty part of the list.
    ASSERT_LT(below.y(), d.RouteList->viewport()->height());

    QTest::mouseClick(d.RouteList->viewport(), Qt::LeftButton, {}, last.center());
    EXPECT_EQ(d.SelectedName.str(), "Home");
    // Cleared after the good click so that a handler called by the next one would show itself by
    // filling the field again.
    d.SelectedName = "";
    QTest::mouseClick(d.RouteList->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(d.RouteList->ItemIndex(), -1);
    EXPECT_EQ(d.SelectedName.str(), "") << "no click reached the dialog";
    // With nothing chosen, Merge closes as Close does.
    d.Outcome = 0;
    d.RteMerge->Click();
    EXPECT_EQ(d.Outcome, 3);

    // A double click below the names, after one was chosen, merges nothing.
    d.show();
    QTest::mouseClick(d.RouteList->viewport(), Qt::LeftButton, {}, last.center());
    d.Outcome = 0;
    DoubleClick(d.RouteList->viewport(), below);
    // The 0 set before the double click is still there. The name chosen just before must not be
    // merged, although a click had selected it.
    EXPECT_EQ(d.Outcome, 0);
    EXPECT_EQ(d.RouteList->ItemIndex(), -1);
    DoubleClick(d.RouteList->viewport(), last.center());
    // The counterpart to the check above: the same double click on a row does act, with outcome 6
    // and the file of "Home".
    EXPECT_EQ(d.Outcome, 6);
    EXPECT_EQ(d.SelectedFile, "1.RTE");
    d.hide();
}

TEST_F(RouteCommands, TwoRoutesOfOneNameAreEachActedOnByTheirOwnRow) {
    StartRoutes();
    MakeRoute(2);
    Route().SaveRouteFile("1.RTE", "Solent").clear();
    // The points are added to the same route, so 1.RTE holds two waypoints and 2.RTE four. The
    // count alone then tells which of the two was loaded.
    Waypoints({{300, 150}, {400, 150}});
    Route().SaveRouteFile("2.RTE", "Solent").clear();
    home->Write("KELROUTE.DIR", "[Register List]\r\n1.RTE=Solent\r\n2.RTE=Solent\r\n");
    // The register was written behind the program's back, so the entries have to be read again
    // before the dialog can list them.
    plotter::Routes->LoadRegister();
    Route().Modified = false;

    // SelectRow counts matches down from nth: 1 passes over the first "Solent" and takes the
    // second, which stands for 2.RTE. A lookup by name alone would find the first one both times.
    forms.Pick("Solent", &TRteLoad::RteReplace, 1);
    forms.CloseList();
    frm->RouteLoadClick(frm->Load3);
    EXPECT_EQ(Route().Count, 4) << "the second row's file";
    EXPECT_EQ(Route().FileName.str(), "2.RTE");
    forms.Pick("Solent", &TRteLoad::RteReplace, 0);
    forms.CloseList();
    frm->RouteLoadClick(frm->Load3);
    EXPECT_EQ(Route().Count, 2);
    EXPECT_EQ(Route().FileName.str(), "1.RTE");

    // Delete on the second row deletes that route, not the first of the name.
    answers.answers = {mrOk};
    // No Close step follows, because a confirmed Delete ends the command, unlike Replace. A
    // further showing would be reported as unexpected.
    forms.Pick("Solent", &TRteLoad::RteDelete, 1);
    frm->RouteLoadClick(frm->Load3);
    EXPECT_EQ(answers.asked, std::vector<std::string>{"Route  will be deleted. Ok?"});
    EXPECT_TRUE(fs::exists(home->Path("ROUTES/1.RTE")));
    EXPECT_FALSE(fs::exists(home->Path("ROUTES/2.RTE")));
    EXPECT_EQ(Register(), "[Register List]\r\n1.RTE=Solent\r\n");
    EXPECT_EQ(Route().FileName.str(), "1.RTE") << "the route shown is the other one";
}

TEST_F(RouteCommands, RenamingOrDeletingTheRouteShownChangesItInTheRouteControl) {
    StartRoutes();
    MakeRoute(2);
    const std::string file = SaveNew("Solent");
    // The comma operator appends a third waypoint before the second save, so "Solent" has two
    // waypoints and "Other" three. The route shown at the end is the longer one.
    const std::string other = (Waypoints({{300, 300}}), SaveNew("Other"));
    forms.Pick("Other", &TRteLoad::RteReplace);
    forms.CloseList();
    frm->RouteLoadClick(frm->Load3);
    ASSERT_EQ(Route().FileName.str(), other);

    // Renaming another route leaves the route shown as it is.
    forms.Pick("Solent", &TRteLoad::RteRename);
    forms.Name("Solent east");
    frm->RouteLoadClick(frm->Load3);
    EXPECT_EQ(Route().RouteName.str(), "Other");
    EXPECT_NE(Register().find(file + "=Solent east"), std::string::npos);

    // Renaming the route shown renames it there too: the next Save keeps the new name.
    std::string renameShownWith;
    forms.Pick("Other", &TRteLoad::RteRename);
    forms.steps.push_back([&](widgets::TForm& f) {
        auto& d = dynamic_cast<plotter::TRteSave&>(f);
        renameShownWith = d.RName->Text();
        d.RName->SetText("Other way");
        d.Button1->Click();
    });
    frm->RouteLoadClick(frm->Load3);
    EXPECT_EQ(renameShownWith, "Other") << "the rename starts from the old name";
    EXPECT_EQ(Route().RouteName.str(), "Other way");
    // Set by hand to give Save something to do. Save writes the name the route control holds, so a
    // rename made only in the register would be undone here and "Other" would come back.
    Route().Modified = true;
    frm->RouteSaveClick(nullptr);
    EXPECT_NE(Register().find(other + "=Other way"), std::string::npos);

    // Delete asks with the fixed word; Cancel keeps the dialog open.
    answers.answers = {mrCancel, mrOk};
    // One step presses Delete twice in the same showing: the first answer is Cancel, which must
    // leave the dialog usable, and the second Ok.
    forms.steps.push_back([](widgets::TForm& f) {
        auto& d = dynamic_cast<TRteLoad&>(f);
        kvtest::FormScript::SelectRow(d, "Other way", 0);
        d.RteDelete->Click();
        EXPECT_EQ(d.Outcome, 3) << "still open after Cancel";
        d.RteDelete->Click();
    });
    frm->RouteLoadClick(frm->Load3);
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"Route  will be deleted. Ok?",
                                                       "Route  will be deleted. Ok?"}));
    EXPECT_FALSE(fs::exists(home->Path("ROUTES/" + other)));
    // The waypoints stay on the chart but lose their file. If the old name stayed, the next Save
    // would go to the deleted file instead of asking for a name.
    EXPECT_EQ(Route().FileName.str(), "") << "the route shown has no file any more";
    EXPECT_EQ(Route().Count, 3);

    // Its next Save asks for a name and makes a new entry.
    Route().Modified = true;
    forms.Name("Kept");
    frm->RouteSaveClick(nullptr);
    EXPECT_FALSE(Route().FileName.str().empty());
    EXPECT_NE(Route().FileName.str(), other);
    EXPECT_EQ(Size(Route().FileName.str()), 3 * 63);
}

TEST_F(RouteCommands, AFailedLoadChangesNothingAndIsSaid) {
    // The entry has no file behind it, which makes both Replace and Merge fail on a row that can
    // be selected as usual.
    StartRoutes("[Register List]\r\n5.RTE=Gone\r\n");
    MakeRoute(2);
    const std::string file = SaveNew("Solent");
    const std::vector<navcore::TLatLon> before = Positions();
    for (widgets::TButton* TRteLoad::*button : {&TRteLoad::RteReplace, &TRteLoad::RteMerge}) {
        answers.asked.clear();
        answers.answers = {mrOk};
        forms.Pick("Gone", button);
        // A failed load comes back to the dialog just as a successful one does, so Close is needed
        // here too.
        forms.CloseList();
        frm->RouteLoadClick(frm->Load3);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0],
                  "Route not loaded: the file " + home->Dir() + "ROUTES/5.RTE does not exist.");
        EXPECT_EQ(Positions(), before);
        // The name is checked for Merge as well: a merge that fails must not already have turned
        // the route into "Merged Routes" or dropped its file.
        EXPECT_EQ(Route().RouteName.str(), "Solent");
        EXPECT_EQ(Route().FileName.str(), file);
    }
}

TEST_F(RouteCommands, AnEmptyRegisterShowsNoDialogAndOpeningFromTheChartHidesRenameAndDelete) {
    StartRoutes();
    // Neither a dialog nor a message box may appear, as both scripts are empty.
    frm->RouteLoadClick(frm->Load3);
    EXPECT_TRUE(forms.shown.empty());

    home->Write("KELROUTE.DIR", "[Register List]\r\n1.RTE=Home\r\n");
    plotter::Routes->LoadRegister();
    bool hidden = false;
    forms.steps.push_back([&](widgets::TForm& f) {
        auto& d = dynamic_cast<TRteLoad&>(f);
        hidden = !d.RteRename->Visible() && !d.RteDelete->Visible();
        f.Close();  // the window manager's close is Close
    });
    // A value from an earlier showing that the close has to replace by 3; if it stayed, the
    // command would act on a choice nobody made.
    load->Outcome = 7;
    frm->LoadRoute1Click(nullptr);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(load->Outcome, 3);
    EXPECT_TRUE(Route().Navigating) << "back to route mode";
}

// --- Activation, the autopilot and the dashboard -----------------------------------------------

TEST_F(RouteCommands, ActivationFollowsTheRouteAndTheAutopilotSwitchRestartsItsInterval) {
    StartRoutes();
    MakeRoute(3);
    const navcore::TLatLon start = Positions()[0];
    Boat(start.Lat - 200, start.Lon + 100);
    Ticks(7);
    frm->RteActiveClick(nullptr);
    EXPECT_TRUE(frm->ActivateRoute1->Checked());
    EXPECT_TRUE(Route().Following);
    // Seven ticks have passed, and activating notes that count as the last pilot tick. Three more
    // make 10 when the autopilot is switched below, so both actions start the interval anew.
    EXPECT_EQ(plotter::LastPilotTick, 7);

    // Opening a route while one is active is refused.
    answers.answers = {mrOk};
    frm->LoadRoute1Click(nullptr);
    EXPECT_EQ(answers.asked,
              std::vector<std::string>{"Route Is Active. Deactivate to open new route"});
    EXPECT_TRUE(forms.shown.empty());

    Ticks(3);
    // The starting state is taken from the menu item instead of being assumed. Two clicks must
    // then bring it back.
    const bool wasOn = frm->AutoPilot1->Checked();
    frm->AutoPilot1Click(nullptr);
    EXPECT_NE(frm->AutoPilot1->Checked(), wasOn);
    EXPECT_EQ(plotter::LastPilotTick, 10);
    frm->AutoPilot1Click(nullptr);
    EXPECT_EQ(frm->AutoPilot1->Checked(), wasOn);
    EXPECT_EQ(frm->AutoPilot1->Caption(), "Auto&Pilot On");

    frm->RteActiveClick(nullptr);
    EXPECT_FALSE(frm->ActivateRoute1->Checked());
    EXPECT_FALSE(Route().Following);
    // Deactivating stops the following only. Unlocking the markers belongs to the editor, so
    // Navigating stays true.
    EXPECT_TRUE(Route().Navigating) << "the markers stay locked";
    EXPECT_EQ(frm->ActivateRoute1->Caption(), "&Activate Route");

    // A route of one waypoint: the mark is set though nothing is followed.
    answers.answers = {mrNo};
    frm->RouteNewClick(nullptr);
    Waypoints({{100, 150}});
    frm->RteActiveClick(nullptr);
    // The check mark and Following can differ: with a single waypoint the mark is set but there is
    // no leg to follow. Code that needs to know whether a route is followed must ask Following.
    EXPECT_TRUE(frm->ActivateRoute1->Checked());
    EXPECT_FALSE(Route().Following);
}

TEST_F(RouteCommands, TheDashboardsDoubleClickAsksThenActivatesOrDeactivates) {
    StartRoutes();
    MakeRoute(3);
    // Cleared so that leaving the editor asks nothing; the list of questions compared below then
    // holds the dashboard's own only.
    Route().Modified = false;
    const navcore::TLatLon start = Positions()[0];
    Boat(start.Lat - 200, start.Lon + 100);

    // In the route editor it does nothing.
    frm->RouteOnClick(nullptr);
    frm->DashBoardDblClick(frm->DashBoard);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_FALSE(Route().Following);
    frm->Finish1Click(nullptr);

    answers.answers = {mrNo};
    frm->DashBoardDblClick(frm->DashBoard);
    EXPECT_FALSE(Route().Following);
    answers.answers = {mrYes};
    // Sent from DBRTEB instead of the dashboard itself, to show that it is handled the same way.
    frm->DashBoardDblClick(frm->DBRTEB);
    EXPECT_TRUE(Route().Following);
    // One answer for each of the next two double clicks: No keeps the route active, and Yes ends
    // it and clears the menu's check mark.
    answers.answers = {mrNo, mrYes};
    frm->DashBoardDblClick(frm->DashBoard);
    EXPECT_TRUE(Route().Following);
    frm->DashBoardDblClick(frm->DashBoard);
    EXPECT_FALSE(Route().Following);
    EXPECT_FALSE(frm->ActivateRoute1->Checked());
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"Activate Route", "Activate Route",
                                                       "Deactivate Route", "Deactivate Route"}));

    // With no route on the chart it opens the register dialog first, then activates.
    const std::string file = SaveNew("Solent");
    frm->RouteNewClick(nullptr);
    answers.asked.clear();
    answers.answers = {mrYes};
    forms.Pick("Solent", &TRteLoad::RteReplace);
    // Replace brings the dialog back, so it must be closed before the command can go on to the
    // question about activating.
    forms.CloseList();
    frm->DashBoardDblClick(frm->DashBoard);
    EXPECT_EQ(answers.asked, std::vector<std::string>{"Activate Route"});
    EXPECT_EQ(Route().FileName.str(), file);
    EXPECT_TRUE(Route().Following);
    EXPECT_TRUE(frm->ActivateRoute1->Checked());
}

// --- A termination signal with a modified route ----------------------------------------------

// The register's value of a key, "" when it has none.
std::string EntryOf(const std::string& reg, const std::string& file) {
    // The newline in front ties the key to the start of a line, so looking for "1.RTE" does not
    // find "11.RTE". The section line at the top makes sure that the first key has a newline
    // before it.
    const std::size_t at = reg.find("\n" + file + "=");
    if (at == std::string::npos) return {};
    // Skips the newline, the key and the equals sign: for "1.RTE" that is 5 + 2 = 7 characters.
    // The value then runs to the carriage return, or to the end of the text if there is none.
    const std::size_t from = at + file.size() + 2;
    return reg.substr(from, reg.find('\r', from) - from);
}

// The route goes to a new file under an entry that says what it is, the route's own file (if
// any) untouched; one line on the standard error names the entry and the file.
TEST_F(RouteCommands, ASignalKeepsAModifiedRouteInANewFileUnderAnUnsavedEntry) {
    // Longer than the 30 characters kept in front of " (unsaved)". The name must be cut before the
    // suffix is added, or the suffix would be lost or shortened.
    const std::string longName(40, 'L');
    struct Case {
        const char* what;
        std::string savedAs;  // "" for a route never saved
        std::string entry;
    } cases[] = {
        {"a new route", "", "(unsaved)"},
        {"a saved route changed", "Solent", "Solent (unsaved)"},
        {"a name as long as the register keeps", longName, std::string(30, 'L') + " (unsaved)"},
    };
    StartRoutes();
    // One window for every case: a signal's further steps run once, the route is kept each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route().EmptyRoute();
        // The names present before the signal; whatever is not among them afterwards is the new
        // file. The route's own file is made after this snapshot and so is added by hand.
        std::set<std::string> files;
        for (const auto& e : fs::directory_iterator(home->Path("ROUTES")))
            files.insert(e.path().filename().string());
        MakeRoute(3);
        std::string own;
        if (!c.savedAs.empty()) {
            own = SaveNew(c.savedAs);
            ASSERT_EQ(Size(own), 3 * 63);
            files.insert(own);
            // Makes the saved route modified again and gives the two files different sizes: three
            // waypoints in its own, four in the one kept at the signal.
            Waypoints({{500, 150}});
        }
        const std::vector<navcore::TLatLon> made = Positions();
        const std::string before = Register();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(frm->EndBySignal());
        const std::string err = testing::internal::GetCapturedStderr();

        // Exactly one new file and one new key, holding the entry.
        std::string file;
        for (const auto& e : fs::directory_iterator(home->Path("ROUTES")))
            if (files.count(e.path().filename().string()) == 0) {
                // On a second new file the name is already filled, so this fails and shows the
                // first one.
                EXPECT_EQ(file, "") << "one new file";
                file = e.path().filename().string();
            }
        ASSERT_FALSE(file.empty()) << err;
        EXPECT_EQ(EntryOf(Register(), file), c.entry) << Register();
        // Takes the expected line out of the new register; what remains must be the old text. In
        // the first case there was no register yet, and the bare section line counts as its old
        // state.
        std::string others = Register();
        const std::string line = file + "=" + c.entry + "\r\n";
        if (others.find(line) != std::string::npos) others.erase(others.find(line), line.size());
        EXPECT_EQ(others, before.empty() ? "[Register List]\r\n" : before) << "one line more";
        const std::string bytes = home->Read("ROUTES/" + file);
        const std::vector<markers::TWaypoint> kept =
            markers::DecodeRouteFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // Fatal, since the loop below uses one index for both lists. The decoder the program
        // itself has for route files reads the bytes, so the kept file is shown to be loadable.
        ASSERT_EQ(kept.size(), made.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].Lat, made[i].Lat) << i;
            EXPECT_EQ(kept[i].Lon, made[i].Lon) << i;
        }
        if (!own.empty()) {
            EXPECT_EQ(Size(own), 3 * 63) << "the route's own file is left as it was";
            EXPECT_EQ(EntryOf(Register(), own), c.savedAs);
        }
        // The path is normalised so that a doubled separator or a dot in the test's home directory
        // does not spoil the comparison with the printed one.
        const std::string path = fs::path(home->Path("ROUTES/" + file)).lexically_normal();
        EXPECT_EQ(err,
                  "kelvane: The modified route is saved as \"" + c.entry + "\" in " + path + ".\n");
        EXPECT_TRUE(answers.asked.empty()) << "nobody is asked";
    }
}

// A route not modified, or left without waypoints, gives nothing to keep: no file, no entry, no
// line.
TEST_F(RouteCommands, ASignalWithNoChangedRouteWritesNoRoute) {
    StartRoutes();
    MakeRoute(2);
    const std::string own = SaveNew("Solent");
    for (bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "every waypoint deleted" : "saved");
        if (emptied) {
            Route().EmptyRoute();
            // Emptying need not leave the flag set, so it is set by hand. This gives a route that
            // is modified but has no waypoints, where the flag alone must not cause a file or an
            // entry.
            Route().Modified = true;
        }
        const std::string before = Register();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(frm->EndBySignal());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Register(), before);
        EXPECT_EQ(Size(own), 2 * 63);
        // A default-made directory iterator is the end of the listing, so the distance is the
        // number of files: just the route's own.
        EXPECT_EQ(std::distance(fs::directory_iterator(home->Path("ROUTES")), {}), 1);
    }
}

// A route that cannot be written at a signal is said on the standard error, and no entry is
// left for a file that was not written.
TEST_F(RouteCommands, ARouteThatCannotBeKeptAtASignalIsSaid) {
    StartRoutes("[Register List]\r\n1.RTE=Home\r\n");
    MakeRoute(3);
    // Without the directory no new file can be created in it, so the write fails with no fault
    // injected.
    fs::remove_all(home->Path("ROUTES"));
    testing::internal::CaptureStderr();
    frm->EndBySignal();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("kelvane: The modified route is lost: Route not saved. ", 0), 0u) << err;
    EXPECT_NE(err.find(home->Dir()), std::string::npos) << err;
    EXPECT_NE(err.find("ROUTES/"), std::string::npos) << err;
    EXPECT_EQ(err.back(), '\n');
    // One newline in the whole text, which the check above places at its end, makes exactly one
    // line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    EXPECT_EQ(Register(), "[Register List]\r\n1.RTE=Home\r\n") << "the entry is taken back";
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(RouteCommands, ARouteWhoseEntryCannotBeMadeAtASignalIsSaid) {
    StartRoutes("[Register List]\r\n1.RTE=Home\r\n");
    MakeRoute(2);
    const std::string own = SaveNew("Solent");
    Waypoints({{500, 150}});
    const std::string before = Register();
    // Set after SaveNew, whose register write has to succeed. This fault hits the register, not
    // the route file, so it is the entry that cannot be made.
    platform::SetProfileWriteFault(platform::ProfileWriteStep::Rename);
    testing::internal::CaptureStderr();
    frm->EndBySignal();
    const std::string err = testing::internal::GetCapturedStderr();
    // Reset before the checks, because the fault is global to the process and would otherwise
    // reach later register writes.
    platform::SetProfileWriteFault(std::nullopt);
    // The settings file cannot be written either: its own line follows.
    EXPECT_EQ(err.substr(0, err.find('\n') + 1),
              "kelvane: The modified route \"Solent\" is lost: The route register " +
                  navcore::RouteRegFileName + " could not be written (Input/output error).\n");
    EXPECT_EQ(Register(), before);
    EXPECT_EQ(Size(own), 2 * 63);
    // No second file appears: when the entry cannot be made, the route file is not left behind
    // without one.
    EXPECT_EQ(std::distance(fs::directory_iterator(home->Path("ROUTES")), {}), 1);
}

}  // namespace

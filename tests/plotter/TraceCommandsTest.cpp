// The trace commands of the main window and the trace file chooser, on the offscreen platform:
// recording on and off with the setting, the check mark and a file that cannot be opened; old
// traces chosen, cancelled and refused while recording; the chooser's list, stems and Delete.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PlotterTestKit.h"
#include "base/DateTime.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "navcore/Prompts.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"
#include "plotter/TraceChooser.h"
#include "widgets/CoreHooks.h"

namespace {

namespace fs = std::filesystem;
using plotter::TFFForm;
using plotter::TFrm;

// The day the recorder takes for today once Start has finished, so a recording switched on by a
// test goes to 20240305.TRC whatever the real date is.
const base::TDateTime kDay = base::EncodeDate(2024, 3, 5);

// Recording off at start-up (the setting is on by default).
const std::string kNoTrace = "[Program State]\r\nShow Trace=0\r\n";

// One trace record of 30 bytes (the content does not matter to these tests).
const std::string kRecord(30, '\x01');

// Each test calls Start itself, because the settings file has to be written before the main window
// is created. A test that opens the chooser registers its steps with OnChooser first and then
// triggers the command: the command returns only when the chooser has closed, so results are
// checked after the click.
class TraceCommandsTest : public ::testing::Test {
  protected:
    // Clears the process-wide state before each test, so neither a setting nor a prompt hook left
    // by another test decides the result. No window exists yet when this returns.
    void SetUp() override {
        kvtest::App();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
        navcore::SetPromptHooks({widgets::PromptConfirm, widgets::PromptError});
        home = std::make_unique<kvtest::TempHome>();
        dialogs.asked.clear();
        // The answer given to a question box unless the test sets another, as the import test does
        // with Yes and the delete test with Cancel.
        dialogs.answer = widgets::mrOk;
    }
    // The modal hook goes first: its function may hold references to locals of the test body,
    // which are gone by now. The windows go before the home directory they work in, and the
    // globals are reset last, when no window is left to use them.
    void TearDown() override {
        widgets::SetModalFormHook(nullptr);
        chooser.reset();
        // The global is a plain pointer that owns nothing, so it is cleared as soon as the form
        // behind it is destroyed.
        plotter::FFForm = nullptr;
        frm.reset();
        plotter::Frm = nullptr;
        home.reset();
        navcore::SetPromptHooks({});
        navcore::ResetGlobals();
        plotter::ResetPlotState();
    }
    // Starts the main window and the chooser; the trace directory exists unless told otherwise.
    void Start(const std::string& ini, bool traceDir = true) {
        // Without this directory the recorder cannot create its file, which is how the tests
        // provoke "No such file or directory".
        if (traceDir) fs::create_directory(home->Path("TRACES"));
        fs::create_directory(home->Path("CHARTS"));
        // Written before FormCreate, which takes Show Trace from it and may start recording at
        // once.
        home->Write("KELVANE.INI", ini);
        frm = std::make_unique<TFrm>();
        plotter::Frm = frm.get();
        frm->FormCreate(frm.get());
        // With the timer off, a tick happens only where a test calls PollGPS itself.
        frm->ComTimer->SetEnabled(false);
        // Set after FormCreate, since the recorder belongs to the window. A recording begun during
        // start-up has therefore already used the real date, and kDay counts only for those begun
        // later.
        frm->Trace->Today = [] { return kDay; };
        // One chooser serves the whole test, so Outcome and SelectedFile keep their values from
        // one opening to the next.
        chooser = std::make_unique<TFFForm>();
        plotter::FFForm = chooser.get();
    }
    std::string TracePath(const std::string& name) const { return home->Path("TRACES/" + name); }
    // Writes records x 30 bytes, so 3 records make a file of 90 bytes that the recorder counts as
    // 3.
    void WriteTrace(const std::string& name, int records) const {
        std::string data;
        for (int i = 0; i < records; ++i)
            data += kRecord;
        home->Write("TRACES/" + name, data);
    }
    // The texts of the boxes shown so far, in the order they came up; comparing the whole list
    // also proves that no further box appeared.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& r : dialogs.asked)
            out.push_back(r.Text);
        return out;
    }
    // Runs `act` on the chooser once its modal loop has started.
    void OnChooser(std::function<void(TFFForm&)> act) {
        // The hook is handed whichever form goes modal, and the cast passes over forms other than
        // the chooser. It stays in place until replaced, so a second opening runs the same steps
        // again. The steps must end by closing the chooser, or the modal loop would not return;
        // what they capture by reference must outlive the command.
        widgets::SetModalFormHook([act](widgets::TForm& f) {
            if (auto* c = dynamic_cast<TFFForm*>(&f)) act(*c);
        });
    }
    // Selects `name` in the chooser's list and presses the button.
    static void Pick(TFFForm& c, const std::string& name, widgets::TButton* button) {
        // If the name is not in the list, the selection stays as it was and the button is pressed
        // all the same, so a misspelt name acts on whatever was selected before.
        const std::vector<std::string> items = c.FileList->Items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == name) c.FileList->SetItemIndex(static_cast<int32_t>(i));
        button->Click();
    }

    std::unique_ptr<kvtest::TempHome> home;
    std::unique_ptr<TFrm> frm;
    std::unique_ptr<TFFForm> chooser;
    kvtest::DialogRecorder dialogs;
};

// --- Recording on and off --------------------------------------------------------------------

TEST_F(TraceCommandsTest, TraceBoatSwitchesRecordingWithTheSettingAndCheckMark) {
    Start("[Program State]\r\nShow Trace=0\r\n");
    ASSERT_FALSE(frm->TraceStart1->Checked());

    frm->TraceStart1->Click();
    EXPECT_TRUE(navcore::ShowTrace);
    EXPECT_TRUE(frm->TraceStart1->Checked());
    EXPECT_TRUE(frm->TraceRecording());
    EXPECT_TRUE(fs::exists(TracePath("20240305.TRC"))) << "today's file is created";
    EXPECT_TRUE(dialogs.asked.empty());

    // The light's double click is the same command: recording stops, the empty file goes.
    frm->DBI_TRACE->OnDblClick(frm->DBI_TRACE);
    EXPECT_FALSE(navcore::ShowTrace);
    EXPECT_FALSE(frm->TraceStart1->Checked());
    EXPECT_FALSE(frm->Trace->Active);
    EXPECT_FALSE(fs::exists(TracePath("20240305.TRC")));

    // Switched on once more so that quitting has to turn the 0 in the file into a 1. The default
    // "?" would show up if the key were absent.
    frm->TraceStart1->Click();
    frm->FormDestroy(frm.get());
    EXPECT_EQ(navcore::IniReadString("Program State", "Show Trace", "?", home->Path("KELVANE.INI")),
              "1");
}

TEST_F(TraceCommandsTest, ATraceFileThatCannotBeOpenedLeavesRecordingOffAndIsSaidOnce) {
    Start("[Program State]\r\nShow Trace=0\r\n", /*traceDir=*/false);
    frm->TraceStart1->Click();
    EXPECT_FALSE(navcore::ShowTrace) << "the setting follows what really runs";
    EXPECT_FALSE(frm->TraceStart1->Checked()) << "the light reads the check mark";
    EXPECT_FALSE(frm->Trace->Active);
    // Dir() ends with a slash, so the directory name follows it directly.
    const std::string expected = "Trace not recorded: cannot create " + home->Dir() +
                                 "TRACES/20240305.TRC (No such file or directory)";
    EXPECT_TRUE(dialogs.asked.empty()) << "the box waits for the handler to return";
    // Runs the pending events, among them the one that brings up the box.
    QCoreApplication::processEvents();
    EXPECT_EQ(Texts(), std::vector<std::string>{expected});

    // The ticks that follow say nothing more.
    for (int i = 0; i < 3; ++i)
        frm->PollGPS();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.asked.size(), 1u) << testing::PrintToString(Texts());

    frm->FormDestroy(frm.get());
    // The file began with 0, so this shows that the failed attempt to switch on was not saved as a
    // 1.
    EXPECT_EQ(navcore::IniReadString("Program State", "Show Trace", "?", home->Path("KELVANE.INI")),
              "0");
}

TEST_F(TraceCommandsTest, StartUpWithoutATraceDirectoryClearsTheSettingAndSaysSoOnceTheWindowIsUp) {
    Start("[Program State]\r\nShow Trace=1\r\n", /*traceDir=*/false);
    EXPECT_FALSE(navcore::ShowTrace);
    EXPECT_FALSE(frm->TraceStart1->Checked());
    EXPECT_TRUE(dialogs.asked.empty()) << "no box inside the window's creation";
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Caption, "Kelvane");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the system's reason after the file name is left open. The stem comes from the real date,
    // because the attempt was made inside FormCreate.
    EXPECT_EQ(dialogs.asked[0].Text.rfind("Trace not recorded: cannot create " + home->Dir() +
                                              "TRACES/" + navcore::TraceStem(base::Date()) + ".TRC",
                                          0),
              0u)
        << dialogs.asked[0].Text;
    frm->FormDestroy(frm.get());
    // Here the file began with 1, so the 0 was written at quit from the cleared setting.
    EXPECT_EQ(navcore::IniReadString("Program State", "Show Trace", "?", home->Path("KELVANE.INI")),
              "0");
}

TEST_F(TraceCommandsTest, StartUpWithShowTraceRecords) {
    Start("[Program State]\r\nShow Trace=1\r\n");
    EXPECT_TRUE(navcore::ShowTrace);
    EXPECT_TRUE(frm->TraceStart1->Checked());
    EXPECT_TRUE(frm->TraceRecording());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.asked.empty()) << testing::PrintToString(Texts());
}

// --- Old traces ------------------------------------------------------------------------------

TEST_F(TraceCommandsTest, OldTraceIsRefusedWhileRecording) {
    Start(kNoTrace);
    frm->TraceStart1->Click();
    // Stays false if the chooser never opens. The Cancel press in the hook is there so that a
    // chooser opened against expectation closes again instead of blocking the test.
    bool shown = false;
    OnChooser([&](TFFForm& c) {
        shown = true;
        c.Button2->Click();
    });
    frm->OldTrace1->Click();
    EXPECT_FALSE(shown);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Trace is active. Deactivate to show old trace"});
    EXPECT_FALSE(frm->OldTrace1->Checked());
    EXPECT_TRUE(frm->TraceRecording()) << "recording goes on";
}

TEST_F(TraceCommandsTest, OldTraceShowsTheChosenFileUntilTraceBoatRecordsToday) {
    Start(kNoTrace);
    // The two files differ in their number of records, so RecordCount below tells which one is
    // open.
    WriteTrace("20240101.TRC", 2);
    WriteTrace("20240102.trc", 3);
    std::string caption;
    OnChooser([&](TFFForm& c) {
        // Read while the chooser is open, as the title belongs to this opening: before the first
        // one it is "Files".
        caption = c.Caption();
        Pick(c, "20240102.trc", c.Button1);
    });
    frm->OldTrace1->Click();
    EXPECT_EQ(caption, "Available Traces");
    // Outcome is 5 after Open or a double click, and 3 after Cancel or a plain close.
    EXPECT_EQ(chooser->Outcome, 5);
    EXPECT_EQ(chooser->SelectedFile.str(), "20240102.trc");
    EXPECT_TRUE(frm->OldTrace1->Checked());
    ASSERT_TRUE(frm->Trace->Viewing);
    EXPECT_EQ(frm->Trace->Stem.str(), "20240102");
    EXPECT_EQ(fs::path(frm->Trace->TraceFile.Path()).filename(), "20240102.trc")
        << "the file of the name in its own case";
    EXPECT_EQ(frm->Trace->TraceFile.RecordCount(), 3);

    // Cancel leaves the trace shown as it was.
    OnChooser([](TFFForm& c) { Pick(c, "20240101.TRC", c.Button2); });
    // The other file was selected when Cancel was pressed, so the unchanged stem shows that a
    // selection alone has no effect.
    frm->OldTrace1->Click();
    EXPECT_EQ(chooser->Outcome, 3);
    EXPECT_TRUE(frm->OldTrace1->Checked());
    EXPECT_EQ(frm->Trace->Stem.str(), "20240102");

    // A double click on a file opens it at once.
    OnChooser([](TFFForm& c) {
        // The item's rectangle is in viewport coordinates, so the double click has to be sent to
        // the viewport and not to the list widget.
        const QRect r = c.FileList->visualItemRect(c.FileList->item(0));  // 20240101.TRC
        QTest::mouseDClick(c.FileList->viewport(), Qt::LeftButton, {}, r.center());
    });
    frm->OldTrace1->Click();
    EXPECT_EQ(chooser->Outcome, 5);
    EXPECT_EQ(frm->Trace->Stem.str(), "20240101");

    // "Trace Boat" stops showing it and records today's trace.
    frm->TraceStart1->Click();
    EXPECT_FALSE(frm->OldTrace1->Checked());
    EXPECT_TRUE(frm->TraceRecording());
    EXPECT_EQ(frm->Trace->Stem.str(), "20240305");
    EXPECT_TRUE(fs::exists(TracePath("20240101.TRC"))) << "the old file is kept";
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(TraceCommandsTest, ClosingTheChooserIsACancel) {
    Start(kNoTrace);
    WriteTrace("20240101.TRC", 1);
    chooser->Outcome = 5;  // left from an earlier use
    OnChooser([](TFFForm& c) {
        // A file is selected before closing, so the result shows that the close wins over the
        // selection.
        c.FileList->SetItemIndex(0);
        c.Close();  // the window manager's close
    });
    frm->OldTrace1->Click();
    EXPECT_EQ(chooser->Outcome, 3);
    EXPECT_FALSE(frm->OldTrace1->Checked());
    EXPECT_FALSE(frm->Trace->Active);
}

TEST_F(TraceCommandsTest, OpenWithNothingSelectedStopsTheShownTraceAndShowsNone) {
    Start(kNoTrace);
    WriteTrace("20240101.TRC", 1);
    OnChooser([](TFFForm& c) { Pick(c, "20240101.TRC", c.Button1); });
    frm->OldTrace1->Click();
    ASSERT_TRUE(frm->Trace->Viewing);
    OnChooser([](TFFForm& c) {
        // Index -1 clears the selection. Open still counts as a choice, with Outcome 5 and an
        // empty name, so the shown trace is stopped; Cancel would have left it on screen.
        c.FileList->SetItemIndex(-1);
        c.Button1->Click();
    });
    frm->OldTrace1->Click();
    EXPECT_EQ(chooser->Outcome, 5);
    EXPECT_EQ(chooser->SelectedFile.str(), "");
    EXPECT_FALSE(frm->Trace->Active);
    EXPECT_FALSE(frm->OldTrace1->Checked()) << "the check mark says what is shown";
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(TraceCommandsTest, StemsAreTheNameWithoutItsFinalTrc) {
    Start(kNoTrace);
    // Only the last ".Trc" is taken off, in whatever case, so the inner dot stays and the stem is
    // "a.b".
    WriteTrace("a.b.Trc", 2);
    OnChooser([](TFFForm& c) { Pick(c, "a.b.Trc", c.Button1); });
    frm->OldTrace1->Click();
    ASSERT_TRUE(frm->Trace->Viewing);
    EXPECT_EQ(frm->Trace->Stem.str(), "a.b");
    EXPECT_EQ(frm->Trace->TraceFile.RecordCount(), 2);

    // A stem longer than the recorder's 8 characters would open another file: refused.
    WriteTrace("202401011.TRC", 1);
    // This is the file that the longer name would turn into: "202401011" cut to 8 characters is
    // "20240101". Because it exists, a cut name would open without an error and show the wrong
    // trace.
    WriteTrace("20240101.TRC", 1);
    OnChooser([](TFFForm& c) { Pick(c, "202401011.TRC", c.Button1); });
    frm->OldTrace1->Click();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Cannot show 202401011.TRC: a trace file's name "
                                                "has at most 8 characters before \".TRC\"."});
    EXPECT_EQ(frm->Trace->Stem.str(), "a.b") << "the trace shown stays";

    // The ending is removed once, from the end, in upper or lower case: "x.TRC.TRC" keeps its
    // first one, ".TRC" leaves an empty stem, and "TRC" without the dot is returned whole, as is
    // "x.TRCX".
    const struct {
        const char* name;
        const char* stem;
    } cases[] = {{"20240101.TRC", "20240101"}, {"x.trc", "x"},      {"a.b.TRC", "a.b"},
                 {"x.TRC.TRC", "x.TRC"},       {".TRC", ""},        {"TRC", "TRC"},
                 {"notes.txt", "notes.txt"},   {"x.TRCX", "x.TRCX"}};
    for (const auto& c : cases)
        EXPECT_EQ(plotter::TraceNameStem(c.name), c.stem) << c.name;
}

// --- Import into the route ------------------------------------------------------------------

TEST_F(TraceCommandsTest, ImportStopsWhenTheRouteIsToBeSavedButTheSaveIsNotMade) {
    Start(kNoTrace);
    home->Write("TRACES/20240101.trc", kRecord);
    // Set by hand on an empty route, which is enough to bring up the question about saving.
    frm->RouteControl->Modified = true;
    dialogs.answer = widgets::mrYes;  // "Route is not saved. Save?": Yes; no name is given
    bool chooserShown = false;
    OnChooser([&](TFFForm& c) {
        chooserShown = true;
        Pick(c, "20240101.trc", c.Button1);
    });
    frm->ImportTrace1Click(frm.get());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Route is not saved. Save?"});
    EXPECT_FALSE(chooserShown) << "the import stops";
    EXPECT_TRUE(frm->RouteControl->RouteIsEmpty());
    // Still marked as modified, since nothing was saved.
    EXPECT_TRUE(frm->RouteControl->Modified);
}

TEST_F(TraceCommandsTest, ImportTraceAppendsTheChosenFilesPointsToTheRoute) {
    Start(kNoTrace);
    std::string data;
    // Positions are in thousandths of a minute: 3000000 / 60000 = 50, so the points lie at
    // 50°00'N, 50°01'N and 50°02'N, all at 5°W.
    for (int i = 0; i < 3; ++i) {
        navcore::TTracePoint p;
        p.Lat = 3000000 + 1000 * i;
        p.Lon = -300000;
        p.Speed = 5;
        const navcore::TTraceRecord rec = navcore::EncodeTracePoint(p);
        data.append(reinterpret_cast<const char*>(rec.data()), rec.size());
    }
    home->Write("TRACES/20240101.trc", data);

    // Cancel with the file selected comes first, while the route is still empty, so a point
    // imported by mistake could not go unnoticed.
    OnChooser([](TFFForm& c) { Pick(c, "20240101.trc", c.Button2); });
    frm->ImportTrace1Click(frm.get());
    EXPECT_TRUE(frm->RouteControl->RouteIsEmpty()) << "Cancel imports nothing";

    std::string caption;
    OnChooser([&](TFFForm& c) {
        caption = c.Caption();
        Pick(c, "20240101.trc", c.Button1);
    });
    frm->ImportTrace1Click(frm.get());
    EXPECT_EQ(caption, "Available Traces");
    // Must hold before the loop, which walks the marks that exist and would pass without a single
    // check on an empty route.
    ASSERT_EQ(frm->RouteControl->Count, 3);
    int32_t lat = 3000000;
    for (const markers::Tmark* m = frm->RouteControl->FirstMark; m; m = m->Next, lat += 1000) {
        EXPECT_EQ(m->Waypoint().Lat, lat);
        EXPECT_EQ(m->Waypoint().Lon, -300000);
        EXPECT_EQ(m->Waypoint().Speed.Value(), 5.0L);
    }
}

// --- The chooser -----------------------------------------------------------------------------

TEST_F(TraceCommandsTest, ChooserListsTraceFilesInAnyCaseAndNothingElse) {
    Start(kNoTrace);
    // The last four each miss the rule in their own way: another extension, a longer one, no dot,
    // and ".TRC" in the middle of the name.
    for (const char* name : {"20240102.trc", "20240101.TRC", "a.b.Trc", "notes.txt", "x.TRCX",
                             "TRC", "20240103.TRC.bak"})
        WriteTrace(name, 1);
    fs::create_directory(TracePath("old.TRC"));  // a directory is no trace file
    std::vector<std::string> items;
    OnChooser([&](TFFForm& c) {
        items = c.FileList->Items();
        c.Button2->Click();
    });
    frm->OldTrace1->Click();
    // The list is sorted by name, not by order of creation, and shows each name in its own case.
    EXPECT_EQ(items, (std::vector<std::string>{"20240101.TRC", "20240102.trc", "a.b.Trc"}));
}

TEST_F(TraceCommandsTest, ChooserWithoutTraceDirectorySaysSoAndShowsNothing) {
    Start(kNoTrace, /*traceDir=*/false);
    bool shown = false;
    OnChooser([&](TFFForm& c) {
        shown = true;
        c.Button2->Click();
    });
    frm->OldTrace1->Click();
    EXPECT_FALSE(shown);
    EXPECT_EQ(Texts(), std::vector<std::string>{"The trace directory " + home->Dir() +
                                                "TRACES/ does not exist."});
}

// On a relative KELVANE_HOME: the chooser opened and cancelled leaves every path as it was, so
// the chooser lists the traces again and the settings are written at quit.
TEST_F(TraceCommandsTest, ARelativeHomeKeepsTheChooserAndTheSettingsWorking) {
    const fs::path old = fs::current_path();
    // Dir() ends with a slash, so parent_path only strips that slash and yields the home directory
    // itself.
    const fs::path homeDir = fs::path(home->Dir()).parent_path();
    // From the directory above, the bare name of the home directory is a valid relative path to
    // it, so the program and the helper's full paths mean the same files.
    fs::current_path(homeDir.parent_path());
    setenv("KELVANE_HOME", homeDir.filename().c_str(), 1);
    Start(kNoTrace);
    WriteTrace("20240101.TRC", 1);
    std::vector<std::vector<std::string>> listed;
    OnChooser([&](TFFForm& c) {
        listed.push_back(c.FileList->Items());
        c.Button2->Click();
    });
    // Opened twice, because a working directory or path changed by the first opening would show
    // only in the second listing.
    EXPECT_EQ(frm->ChooseTraceFile(), 3);
    EXPECT_EQ(frm->ChooseTraceFile(), 3);
    // Saving must happen while the relative home is still in force. Its result and the working
    // directory are kept in locals, so the old directory is restored before they are checked.
    const bool written = frm->SaveStateAndStop();
    const fs::path cwd = fs::current_path();
    fs::current_path(old);
    EXPECT_EQ(cwd, homeDir.parent_path()) << "the working directory stays";
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    const std::vector<std::string> trace{"20240101.TRC"};
    EXPECT_EQ(listed, (std::vector<std::vector<std::string>>{trace, trace}));
    EXPECT_TRUE(written);
    // Start did not write this key, so finding any value proves that the settings were saved.
    EXPECT_NE(navcore::IniReadString("Program State", "Last Position", "<missing>",
                                     home->Path("KELVANE.INI")),
              "<missing>");
}

TEST_F(TraceCommandsTest, DeleteWithNothingSelectedDeletesNothing) {
    Start(kNoTrace);
    WriteTrace("20240101.TRC", 1);
    OnChooser([](TFFForm& c) {
        c.FileList->SetItemIndex(-1);
        c.Button3->Click();
        // Delete does not close the chooser, so Cancel has to end the modal loop.
        c.Button2->Click();
    });
    frm->OldTrace1->Click();
    EXPECT_TRUE(dialogs.asked.empty()) << "nothing to ask about";
    // An empty name joined to the trace directory would name the directory itself, hence the check
    // that it is still there.
    EXPECT_TRUE(fs::is_directory(home->Path("TRACES")));
    EXPECT_TRUE(fs::exists(TracePath("20240101.TRC")));
}

TEST_F(TraceCommandsTest, DeleteAsksAndDeletesTheSelectedFileOnly) {
    Start(kNoTrace);
    WriteTrace("20240101.TRC", 1);
    WriteTrace("20240102.TRC", 1);
    std::vector<std::string> after;
    bool stillOpen = false;
    dialogs.answer = widgets::mrCancel;
    OnChooser([&](TFFForm& c) {
        Pick(c, "20240101.TRC", c.Button3);  // answered Cancel: kept
        EXPECT_TRUE(fs::exists(TracePath("20240101.TRC")));
        // The answer is changed while the chooser is open; the next press of Delete asks again and
        // gets OK.
        dialogs.answer = widgets::mrOk;
        Pick(c, "20240101.TRC", c.Button3);
        // List and visibility are taken before Cancel closes the chooser, as they are meant to
        // show its state straight after the deletion.
        after = c.FileList->Items();
        stillOpen = c.Visible();
        c.Button2->Click();
    });
    frm->OldTrace1->Click();
    // Has to hold before the first entry is read below.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].Text, "Trace  will be deleted. Ok?");
    EXPECT_EQ(dialogs.asked[0].Buttons, widgets::mbOKCancel);
    EXPECT_TRUE(stillOpen) << "the dialog stays open";
    EXPECT_EQ(after, std::vector<std::string>{"20240102.TRC"}) << "the list is read again";
    EXPECT_FALSE(fs::exists(TracePath("20240101.TRC")));
    EXPECT_TRUE(fs::exists(TracePath("20240102.TRC")));
}

TEST_F(TraceCommandsTest, DeleteRefusesTheFileBeingRecorded) {
    Start(kNoTrace);
    frm->TraceStart1->Click();
    ASSERT_TRUE(frm->TraceRecording());
    WriteTrace("20240101.TRC", 1);
    // The chooser as the import opens it: recording is on.
    OnChooser([](TFFForm& c) {
        Pick(c, "20240305.TRC", c.Button3);
        Pick(c, "20240101.TRC", c.Button2);
    });
    // Called directly, because the old trace command refuses to open the chooser while recording.
    // The only text is the refusal: the file being recorded is turned down before any question is
    // asked.
    EXPECT_EQ(frm->ChooseTraceFile(), 3);
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "20240305.TRC is being recorded. Stop the trace to delete it."});
    EXPECT_TRUE(fs::exists(TracePath("20240305.TRC")));
    EXPECT_TRUE(frm->TraceRecording());
}

TEST_F(TraceCommandsTest, ChooserControlsAndButtons) {
    Start(kNoTrace);
    // The title before a command has opened the chooser; opening it for a trace changes it to
    // "Available Traces".
    EXPECT_EQ(chooser->Caption(), "Files");
    EXPECT_EQ(chooser->Button1->Caption(), "Open");
    // The default button is the one that Enter presses in a dialog.
    EXPECT_TRUE(chooser->Button1->isDefault());
    EXPECT_EQ(chooser->Button2->Caption(), "Cancel");
    EXPECT_TRUE(chooser->Button2->Cancel());
    EXPECT_EQ(chooser->Button3->Caption(), "Delete");
    EXPECT_EQ(chooser->FileList->HelpContext(), 5000);
    EXPECT_EQ(chooser->Button1->HelpContext(), 5000);
    EXPECT_EQ(chooser->Button2->HelpContext(), 5000);
    EXPECT_EQ(chooser->Button3->HelpContext(), 5000);
    EXPECT_EQ(chooser->HelpContext(), 5000);
}

}  // namespace

// The chart choice commands and the chart list dialog: the lists at the cursor, at the boat and
// of every chart, the pick and where the picked chart is placed, "Best Chart", the automatic
// mode switch, and a picked chart that cannot be shown.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChartTestKit.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "plotter/ChartListDialog.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"
#include "widgets/Cursors.h"

namespace {

using plotter::ChartAvail;
using plotter::CursorPoint;

// Over Harbour and Approach, 1:100000, 1500 x 1200 pixels: 50°40'N 1°40'W to 50°10'N 0°40'W.
const char* kOverviewEntry =
    "alpha overview=OVERVIEW.BMP;100000;05040000N;00140000W;"
    "05010000N;00040000W;";
// Far off: 48°N 5°W to 47°50'N 4°50'W.
const char* kZetaEntry = "Zeta=ZETA.BMP;25000;04800000N;00500000W;04750000N;00450000W;";

class ChartChoice : public kvtest::ChartFixture {
  protected:
    void SetUp() override {
        ChartFixture::SetUp();
        avail = std::make_unique<plotter::TChartAvail>();
        ChartAvail = avail.get();
    }
    void TearDown() override {
        widgets::SetModalFormHook(nullptr);
        ChartAvail = nullptr;
        avail.reset();
        ChartFixture::TearDown();
    }
    // The four charts with their bitmaps, Harbour loaded, the boat in Harbour.
    void StartFour(const std::vector<std::string>& more = {}) {
        WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
        WriteChart("APPROACH.BMP", kvtest::PatternChart(1000, 800));
        WriteChart("OVERVIEW.BMP", kvtest::PatternChart(1500, 1200));
        WriteChart("ZETA.BMP", kvtest::PatternChart(400, 300));
        std::vector<std::string> entries = {kvtest::kHarbourEntry, kvtest::kApproachEntry,
                                            kOverviewEntry, kZetaEntry};
        entries.insert(entries.end(), more.begin(), more.end());
        Start(entries);
        Boat(3025000, -80000);
        Load("Harbour");
        ASSERT_EQ(navcore::CurrentChart.Name, "Harbour");
    }
    // While the dialog is up: its names are recorded, then `act` runs on it.
    void OnDialog(std::function<void(plotter::TChartAvail&)> act) {
        shown = 0;
        listed.clear();
        widgets::SetModalFormHook([this, act](widgets::TForm& f) {
            auto* d = dynamic_cast<plotter::TChartAvail*>(&f);
            ASSERT_EQ(d, ChartAvail);
            ++shown;
            listed = d->ChartList->Items();
            act(*d);
        });
    }
    // A click on the row of a name, as the user gives it.
    static void ClickName(plotter::TChartAvail& d, const std::string& name) {
        const std::vector<std::string> items = d.ChartList->Items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] != name) continue;
            QListWidgetItem* it = d.ChartList->item(static_cast<int>(i));
            QTest::mouseClick(d.ChartList->viewport(), Qt::LeftButton, {},
                              d.ChartList->visualItemRect(it).center());
            return;
        }
        ADD_FAILURE() << "no row " << name;
        d.ChtCancel->Click();
    }
    static void Pick(const std::string& name, plotter::TChartAvail& d) { ClickName(d, name); }

    std::unique_ptr<plotter::TChartAvail> avail;
    int shown = 0;
    std::vector<std::string> listed;
};

// --- The dialog ---------------------------------------------------------------------------------

TEST_F(ChartChoice, DialogShape) {
    plotter::TChartAvail& d = *avail;
    EXPECT_EQ(d.Caption(), "Available Charts");
    EXPECT_EQ(d.BorderStyle(), widgets::bsDialog);
    EXPECT_EQ(d.Position(), widgets::poScreenCenter);
    EXPECT_EQ(d.ClientWidth(), 270);
    EXPECT_EQ(d.ClientHeight(), 263);
    EXPECT_TRUE(d.ChartList->Sorted());
    EXPECT_EQ(d.ChartList->ItemHeight(), 16);
    EXPECT_EQ(d.ChtCancel->Caption(), "Cancel");
    EXPECT_TRUE(d.ChtCancel->Cancel());
    EXPECT_EQ(d.HelpContext(), 3000);
    EXPECT_EQ(d.ChartList->HelpContext(), 3000);
    EXPECT_EQ(d.ChtCancel->HelpContext(), 3000);
    EXPECT_EQ(d.Panel1->BevelOuter(), widgets::bvLowered);
}

// --- The lists
// ------------------------------------------------------------------------------------

TEST_F(ChartChoice, OnPositionListsTheChartsAtTheCursorAndKeepsThePlaceUnderTheMouse) {
    StartFour();
    // Harbour scrolled by (-100, -100); the right click at chart pixel (500, 400), window point
    // (400, 300): lon -90000 + (20000 * 500 + 500) / 999 = -79989 (rounded), lat 3030000 +
    // (-10000 * 400 + 400) / 799 = 3024994.
    frm->Map->SetLeft(-100);
    frm->Map->SetTop(-100);
    frm->UtilSync();
    CursorPoint = {500, 400};
    OnDialog([](plotter::TChartAvail& d) { Pick("alpha overview", d); });
    frm->OnPosition1->Click();
    EXPECT_EQ(shown, 1);
    // Sorted by name with letters in any case; Approach and Zeta do not hold the place.
    EXPECT_EQ(listed, (std::vector<std::string>{"alpha overview", "Harbour"}));
    EXPECT_EQ(frm->Caption(), "Kelvane - [alpha overview. 1:100000]");
    EXPECT_EQ(navcore::CurrentChart.Name, "alpha overview");
    EXPECT_EQ(navcore::CurrentChart.Valid, 0);
    // On the overview the place is at x (30000 + 20011 * 1500) / 60000 = 500.8 -> 501 and
    // y (-15000 - 15006 * 1200) / -30000 = 600.7 -> 601; shown at (400, 300).
    EXPECT_EQ(frm->Map->Left(), 400 - 501);
    EXPECT_EQ(frm->Map->Top(), 300 - 601);
    EXPECT_EQ(plotter::WindowPoint.X, 400);
    EXPECT_EQ(plotter::WindowPoint.Y, 300);
}

TEST_F(ChartChoice, ListsAtTheBoatAndOfEveryChart) {
    StartFour();
    Boat(3025000, -60000);  // in Approach and the overview
    CursorPoint = {500, 400};
    const struct {
        const char* what;
        bool automatic;
        widgets::TMenuItem* plotter::TFrm::*item;
        std::vector<std::string> names;
    } cases[] = {
        {"On Position in automatic mode: at the boat",
         true,
         &plotter::TFrm::OnPosition1,
         {"alpha overview", "Approach"}},
        {"Available Charts: at the boat",
         false,
         &plotter::TFrm::AvailCharts,
         {"alpha overview", "Approach"}},
        {"List All of the chart's menu",
         false,
         &plotter::TFrm::AllCharts2,
         {"alpha overview", "Approach", "Harbour", "Zeta"}},
        {"List All Charts of the window's menu",
         true,
         &plotter::TFrm::AllCharts1,
         {"alpha overview", "Approach", "Harbour", "Zeta"}},
        {"List All of the editor's menu",
         false,
         &plotter::TFrm::ListAll1,
         {"alpha overview", "Approach", "Harbour", "Zeta"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        navcore::AutoScrollOn = c.automatic;
        OnDialog([](plotter::TChartAvail& d) { d.ChtCancel->Click(); });
        ((*frm).*(c.item))->Click();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(listed, c.names);
        EXPECT_EQ(navcore::CurrentChart.Name, "Harbour");
    }
    // A list at the boat picks from the upper-left corner: no placement.
    navcore::AutoScrollOn = false;
    frm->Map->SetLeft(-50);
    OnDialog([](plotter::TChartAvail& d) { Pick("Approach", d); });
    frm->AvailCharts->Click();
    EXPECT_EQ(frm->Caption(), "Kelvane - [Approach. 1:25000]");
    EXPECT_EQ(frm->Map->Left(), 0);
    EXPECT_EQ(frm->Map->Top(), 0);
}

TEST_F(ChartChoice, NoChartNoDialog) {
    StartFour();
    Boat(0, 0);  // on no chart
    OnDialog([](plotter::TChartAvail& d) { d.ChtCancel->Click(); });
    frm->AvailCharts->Click();
    EXPECT_EQ(shown, 0);
    // A place on no chart: beyond Harbour's west edge, on no other.
    CursorPoint = {-2000, 400};
    frm->OnPosition1->Click();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(dialogs.asked.empty()) << "nothing said either";

    // An empty register lists nothing, all charts neither.
    TearDown();
    SetUp();
    Start({});
    OnDialog([](plotter::TChartAvail& d) { d.ChtCancel->Click(); });
    frm->AllCharts1->Click();
    frm->AvailCharts->Click();
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(plotter::ChartLoaded);
}

// --- Picking ------------------------------------------------------------------------------------

TEST_F(ChartChoice, CancelEscapeOrCloseLoadsNothingAndLeavesTheView) {
    StartFour();
    frm->Map->SetLeft(-30);
    frm->Map->SetTop(-40);
    const struct {
        const char* how;
        std::function<void(plotter::TChartAvail&)> act;
    } ways[] = {
        {"Cancel", [](plotter::TChartAvail& d) { d.ChtCancel->Click(); }},
        {"Esc", [](plotter::TChartAvail& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"closed by the window manager", [](plotter::TChartAvail& d) { d.close(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        OnDialog(w.act);
        frm->AllCharts2->Click();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(ChartAvail->Result, 3);
        EXPECT_FALSE(ChartAvail->Visible());
        EXPECT_EQ(navcore::CurrentChart.Name, "Harbour");
        EXPECT_EQ(navcore::CurrentChart.Valid, 0);
        EXPECT_EQ(frm->Caption(), "Kelvane - [Harbour. 1:25000]");
        EXPECT_EQ(frm->Map->Left(), -30);
        EXPECT_EQ(frm->Map->Top(), -40);
    }
}

TEST_F(ChartChoice, PickingTheChartShownLoadsNothing) {
    StartFour();
    frm->Map->SetLeft(-30);
    int loads = 0;
    plotter::TFrm::CaptionHook = [&](const std::string& c) {
        if (c.rfind("Kelvane - Loading Chart ", 0) == 0) ++loads;
    };
    OnDialog([](plotter::TChartAvail& d) { Pick("Harbour", d); });
    frm->AvailCharts->Click();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(ChartAvail->Visible()) << "the dialog closes";
    EXPECT_EQ(ChartAvail->Result, 3);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(navcore::CurrentChart.Valid, 0);
    EXPECT_EQ(frm->Map->Left(), -30);
}

TEST_F(ChartChoice, AMissingBitmapKeepsTheChartShownCurrent) {
    // "Wreck" (1:50000) holds the boat and reaches east beyond Harbour into Approach; its bitmap
    // is not in the chart directory.
    StartFour({"Wreck=WRECK.BMP;50000;05026000N;00121000W;05024000N;00100000W;"});
    OnDialog([](plotter::TChartAvail& d) { Pick("Wreck", d); });
    frm->AvailCharts->Click();
    EXPECT_EQ(listed, (std::vector<std::string>{"alpha overview", "Harbour", "Wreck"}));
    EXPECT_EQ(frm->Caption(), "Kelvane - [Harbour. 1:25000]");
    EXPECT_EQ(navcore::CurrentChart.Name, "Harbour");
    EXPECT_EQ(navcore::CurrentChart.FileName, "HARBOUR.BMP");
    EXPECT_EQ(navcore::CurrentChart.Valid, 0);
    EXPECT_EQ(navcore::CurrentChart.Scale, 25000);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Caption, "Kelvane");
    EXPECT_EQ(dialogs.asked[0].Text, "Cannot open the chart Wreck (" + home->Dir() +
                                         "CHARTS/WRECK.BMP): the file does not exist.");
    // The boat judged on the chart shown: off Harbour (though still on Wreck), the automatic
    // choice moves on at once.
    navcore::AutoScrollOn = true;
    Boat(3025000, -65000);
    navcore::BoatData.ForceRedraw = true;
    frm->ShowBoat();
    EXPECT_EQ(navcore::CurrentChart.Name, "Approach");
    EXPECT_EQ(frm->Caption(), "Kelvane - [Approach. 1:25000]");
}

TEST_F(ChartChoice, ANameLongerThan40CanBePicked) {
    const std::string longName = "Passage chart of the western approaches to the Solent";
    WriteChart("PASSAGE.BMP", kvtest::PatternChart(600, 500));
    StartFour({longName + "=PASSAGE.BMP;20000;05030000N;00130000W;05020000N;00110000W;"});
    OnDialog([&](plotter::TChartAvail& d) { Pick(longName.substr(0, 40), d); });
    frm->AvailCharts->Click();
    EXPECT_EQ(navcore::CurrentChart.FileName, "PASSAGE.BMP");
    EXPECT_EQ(navcore::CurrentChart.Scale, 20000);
    EXPECT_EQ(frm->Caption(), "Kelvane - [" + longName.substr(0, 40) + ". 1:20000]");
    EXPECT_EQ(frm->Img->Width(), 600);
    EXPECT_TRUE(dialogs.asked.empty());
}

// --- Best chart
// -----------------------------------------------------------------------------------

TEST_F(ChartChoice, BestChartAtTheCursor) {
    StartFour();
    // Harbour shown and the place on it: Harbour is the best, nothing is loaded.
    CursorPoint = {500, 400};
    frm->Map->SetLeft(-20);
    frm->FindBest1->Click();
    EXPECT_EQ(frm->Caption(), "Kelvane - [Harbour. 1:25000]");
    EXPECT_EQ(navcore::CurrentChart.Valid, 0);
    EXPECT_EQ(frm->Map->Left(), -20);

    // The overview shown, scrolled up by 300; the place at chart pixel (500, 700): lon
    // -100000 + (60000 * 500 + 750) / 1499 = -79986, lat 3040000 + (-30000 * 700 + 600) / 1199 =
    // 3022486, window point (500, 400). Harbour scores more than the overview there.
    Load("alpha overview");
    frm->Map->SetTop(-300);
    frm->UtilSync();
    CursorPoint = {500, 700};
    frm->NextChart1->Click();  // "Best Chart" of the editor's menu: the same command
    EXPECT_EQ(frm->Caption(), "Kelvane - [Harbour. 1:25000]");
    // On Harbour: x (10000 + 10014 * 1000) / 20000 = 501.2 -> 501, y (-5000 - 7514 * 800) /
    // -10000 = 601.6 -> 602.
    EXPECT_EQ(frm->Map->Left(), 500 - 501);
    EXPECT_EQ(frm->Map->Top(), 400 - 602);

    // In automatic mode the command does nothing.
    Load("alpha overview");
    navcore::AutoScrollOn = true;
    CursorPoint = {500, 700};
    frm->FindBest1->Click();
    EXPECT_EQ(frm->Caption(), "Kelvane - [alpha overview. 1:100000]");
    EXPECT_EQ(navcore::CurrentChart.Name, "alpha overview");
}

// The best chart at the place cannot be opened: the next best that covers the place is loaded
// and placed, as the automatic choice does; the one passed over is said once.
TEST_F(ChartChoice, BestChartAtTheCursorGoesOnToTheBestChartThatOpens) {
    // A 1:10000 plan of the harbour's middle, scoring above Harbour, with no picture in its file.
    home->Write("CHARTS/PLAN.BMP", "a text file of some length, and no picture in it");
    StartFour({"Harbour plan=PLAN.BMP;10000;05025000N;00125000W;05020000N;00115000W;"});
    // The overview shown, scrolled up by 300; the place at chart pixel (500, 700), window point
    // (500, 400), lies on the plan and on Harbour (as in BestChartAtTheCursor).
    Load("alpha overview");
    frm->Map->SetTop(-300);
    frm->UtilSync();
    CursorPoint = {500, 700};
    frm->FindBest1->Click();
    EXPECT_EQ(frm->Caption(), "Kelvane - [Harbour. 1:25000]");
    EXPECT_EQ(navcore::CurrentChart.Name, "Harbour");
    EXPECT_EQ(frm->Map->Left(), 500 - 501);
    EXPECT_EQ(frm->Map->Top(), 400 - 602);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].Text.rfind("Cannot open the chart Harbour plan (", 0), 0u)
        << dialogs.asked[0].Text;

    // Asked again at the same place: Harbour is the best that opens, nothing more is said.
    frm->FindBest1->Click();
    EXPECT_EQ(navcore::CurrentChart.Name, "Harbour");
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.asked.size(), 1u);
}

// --- Automatic mode
// -------------------------------------------------------------------------------

TEST_F(ChartChoice, AutoLoadSwitchesModeCursorAndMenus) {
    Start({}, "[Program State]\r\nAuto Scroll=1\r\n");
    ASSERT_TRUE(navcore::AutoScrollOn);
    // Start-up in automatic mode hides the chart entries but leaves "Route Editor".
    EXPECT_FALSE(frm->NAC->Visible());
    EXPECT_TRUE(frm->Routing1->Visible());
    struct State {
        bool automatic;
        uint8_t mouseMode;
        widgets::TCursor cursor;
        bool menus;  // NAC, N5, Routing1 and N2
    };
    auto now = [&] {
        const bool m = frm->NAC->Visible();
        EXPECT_EQ(frm->N5->Visible(), m);
        EXPECT_EQ(frm->Routing1->Visible(), m);
        EXPECT_EQ(frm->N2->Visible(), m);
        return State{navcore::AutoScrollOn, plotter::MouseMode, frm->Olay->Cursor(), m};
    };
    auto expect = [&](const State& want) {
        const State s = now();
        EXPECT_EQ(s.automatic, want.automatic);
        EXPECT_EQ(s.mouseMode, want.mouseMode);
        EXPECT_EQ(s.cursor, want.cursor);
        EXPECT_EQ(s.menus, want.menus);
    };
    const State manual{false, 1, 100, true};
    const State automatic{true, 0, widgets::crDefault, false};

    frm->AutoLoad1->Click();
    expect(manual);
    frm->DBI_AUTO->OnDblClick(frm->DBI_AUTO);  // the dashboard's light does the same
    expect(automatic);                         // "Route Editor" hidden now as well

    // Without a sender the mode is only applied.
    navcore::AutoScrollOn = false;
    frm->AScrollClick(nullptr);
    expect(manual);
    frm->AScrollClick(nullptr);
    expect(manual);

    // In the route editor nothing changes.
    frm->RouteEditing = true;
    frm->AutoLoad1->Click();
    expect(manual);
    navcore::AutoScrollOn = true;
    frm->AScrollClick(nullptr);
    EXPECT_EQ(plotter::MouseMode, 1);
    EXPECT_TRUE(frm->NAC->Visible());
    // Out of the editor, the mode applied without a sender brings the menus in line.
    frm->RouteEditing = false;
    frm->AScrollClick(nullptr);
    expect(automatic);
}

}  // namespace

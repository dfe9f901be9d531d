// The waypoint table: the cells of a route with its legs, times, bearings and the sum row,
// editing the route in it, Cancel, the cells that cannot be entered, every cell converted before
// the route changes, the limit shown in thousandths, wide sums and the divisions by zero.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChartTestKit.h"
#include "markers/RouteControl.h"
#include "navcore/Globals.h"
#include "navcore/Prompts.h"
#include "plotter/MainWindow.h"
#include "plotter/WaypointTable.h"
#include "widgets/MaskEdit.h"

namespace {

using markers::Tmark;
using markers::TWaypoint;
using plotter::Browser;
using plotter::TBrowser;

// Positions of the route of three waypoints: 50°21'N 1°25'W, six miles north to 50°27'N, then
// ten minutes of longitude east to 1°15'W along 50°27'N.
constexpr int32_t kLat0 = 3021000, kLat1 = 3027000;
constexpr int32_t kLon0 = -85000, kLon2 = -75000;

class WaypointTable : public kvtest::ChartFixture {
  protected:
    void SetUp() override {
        ChartFixture::SetUp();
        browser = std::make_unique<TBrowser>();
        Browser = browser.get();
        navcore::SetPromptHooks({nullptr, [this](const std::string&, const std::string& text) {
                                     errors.push_back(text);
                                 }});
        WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
        Start({kvtest::kHarbourEntry});
        Load("Harbour");
        navcore::DefaultSpeed = 5.0L;
    }
    void TearDown() override {
        widgets::SetModalFormHook(nullptr);
        navcore::SetPromptHooks({});
        ChartFixture::TearDown();
        Browser = nullptr;
        browser.reset();
    }
    markers::TRouteControl& Route() { return *frm->RouteControl; }
    Tmark* Add(int32_t lat, int32_t lon, long double speed, int32_t xte, const std::string& text) {
        TWaypoint w;
        w.Lat = lat;
        w.Lon = lon;
        w.Speed = speed;
        w.XteMax = xte;
        w.Text = text;
        Route().AddWaypointRecord(w);
        Tmark* m = Route().LastMark;
        m->SetWaypoint(w);  // a speed of 0 stays 0 (the record reader gives it the default)
        return m;
    }
    // The route of three waypoints; the last has no planned speed of its own.
    void ThreeWaypoints() {
        Add(kLat0, kLon0, 5.0L, 100, "Start");
        Add(kLat1, kLon0, 6.5L, 250, "North");
        Add(kLat1, kLon2, 0, 1500, "East");
        Route().RouteName = "Needles Run";
        Route().Modified = false;
    }
    // Runs the "&List" command; act works on the shown table. The table is cancelled afterwards
    // when act left it open.
    void List(const std::function<void(TBrowser&)>& act) {
        shown = 0;
        widgets::SetModalFormHook([&](widgets::TForm& f) {
            auto* b = dynamic_cast<TBrowser*>(&f);
            ASSERT_EQ(b, Browser);
            ++shown;
            EXPECT_EQ(b->Outcome, 3) << "Cancel before showing";
            act(*b);
            if (b->Modal() && b->ModalResult() == widgets::mrNone && b->Visible())
                b->Button2->Click();
        });
        frm->RteList1Click(nullptr);
        widgets::SetModalFormHook(nullptr);
    }
    std::vector<std::string> Row(int32_t row) const {
        std::vector<std::string> cells;
        for (int32_t c = 0; c < 9; ++c)
            cells.push_back(Browser->Grid->Cells(c, row));
        return cells;
    }
    bool ErrorBoxShown() const {
        for (const auto& r : dialogs.asked)
            if (r.Caption == "Browse") return true;
        return false;
    }

    std::unique_ptr<TBrowser> browser;
    std::vector<std::string> errors;
    int shown = 0;
};

// Legs: 6000 thousandths due north at 6.5 kt (3323.08 s, 00:55:23); 10000 units of longitude at
// 50°27'N, cos 50.45° = 0.636751, 6368 thousandths due east at the default 5 kt (4584.96 s,
// 01:16:25). Route 12368 thousandths in 7908 s: 12368 x 36 / 7908 = 56.30 tenths of a knot;
// from the first waypoint to the last atan(6367.51 / 6000) = 46.70 degrees.
TEST_F(WaypointTable, ThreeWaypointsGiveTheirLegsTimesBearingsAndTheSumRow) {
    ThreeWaypoints();
    List([&](TBrowser& b) {
        EXPECT_EQ(b.Caption(), "Needles Run");
        EXPECT_EQ(b.Grid->ColCount(), 9);
        EXPECT_EQ(b.Grid->RowCount(), 5);
        const std::vector<std::string> titles = {"Id",  "Name", "Lat",  "Long", "Speed",
                                                 "XTE", "Dist", "Time", "BRG"};
        EXPECT_EQ(Row(0), titles);
        EXPECT_EQ(Row(1), (std::vector<std::string>{"wp 0", "Start", "05021000N", "00125000W",
                                                    "050", "0100", "000.0nm", "00:00:00", ""}));
        EXPECT_EQ(Row(2),
                  (std::vector<std::string>{"wp 1", "North", "05027000N", "00125000W", "065",
                                            "0250", "006.0nm", "00:55:23", " 0.0\xB0"}));
        EXPECT_EQ(Row(3), (std::vector<std::string>{"wp 2", "East", "05027000N", "00115000W", "000",
                                                    "1500", "006.3nm", "01:16:25", "90.0\xB0"}));
        EXPECT_EQ(Row(4), (std::vector<std::string>{"", "Sum and average",
                                                    "000\xB0"
                                                    "00.000 N",
                                                    "000\xB0"
                                                    "00.000 E",
                                                    "05.6kt", "0.000nm", "012.3nm", "02:11:48",
                                                    "46.7\xB0"}));
        // The editable cells are drawn through their masks: 6.5 knots and a limit of 0.250 nm.
        EXPECT_EQ(widgets::FormatMaskText(plotter::BrowseMasks[4].str(), b.Grid->Cells(4, 2)),
                  "06.5kt");
        EXPECT_EQ(widgets::FormatMaskText(plotter::BrowseMasks[5].str(), b.Grid->Cells(5, 2)),
                  "0.250nm");
        EXPECT_EQ(b.Grid->ColWidths(1), 160);
        EXPECT_EQ(b.Grid->Col(), 1);
        EXPECT_EQ(b.Grid->Row(), 1);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(ErrorBoxShown());
}

TEST_F(WaypointTable, OnlyNamePositionSpeedAndLimitOfTheWaypointRowsCanBeEntered) {
    ThreeWaypoints();
    List([&](TBrowser& b) {
        EXPECT_EQ(b.LastEditCol, 5);
        EXPECT_EQ(b.LastEditRow, 3);
        struct Case {
            int32_t col, row;
            bool entered;
        } cases[] = {{5, 3, true},  {6, 1, false}, {7, 2, false}, {8, 3, false},
                     {1, 4, false}, {4, 4, false}, {2, 2, true}};
        for (const Case& c : cases) {
            b.Grid->SetCol(1);
            b.Grid->SetRow(1);
            b.Grid->SetCol(c.col);
            b.Grid->SetRow(c.row);
            const bool entered = b.Grid->Col() == c.col && b.Grid->Row() == c.row;
            EXPECT_EQ(entered, c.entered) << c.col << "," << c.row;
        }
    });
}

TEST_F(WaypointTable, CancelLeavesTheRouteAsItWas) {
    ThreeWaypoints();
    const TWaypoint before = Route().FirstMark->Next->Waypoint();
    List([&](TBrowser& b) {
        b.Grid->SetCells(1, 2, "Renamed");
        b.Grid->SetCells(4, 2, "120");
        b.Button2->Click();
    });
    const TWaypoint after = Route().FirstMark->Next->Waypoint();
    EXPECT_EQ(after.Text.str(), before.Text.str());
    EXPECT_EQ(after.Speed.Value(), before.Speed.Value());
    EXPECT_FALSE(Route().Modified);
    EXPECT_EQ(Browser->Outcome, 3);
}

TEST_F(WaypointTable, UpdateWritesTheEditsBackAndPlacesTheMarkers) {
    ThreeWaypoints();
    // A speed and a limit that the cells cannot show exactly stay exactly when left as shown.
    TWaypoint w = Route().FirstMark->Waypoint();
    w.Speed = 5.04L;
    w.XteMax = 12345;
    Route().FirstMark->SetWaypoint(w);
    List([&](TBrowser& b) {
        EXPECT_EQ(b.Grid->Cells(4, 1), "050");
        EXPECT_EQ(b.Grid->Cells(5, 1), "9999");
        b.Grid->SetCells(1, 2, "Needles");
        b.Grid->SetCells(2, 2, "05025000N");  // 50°25'N: pixel row 400
        b.Grid->SetCells(3, 2, "00120000W");  // 1°20'W: pixel column 500
        b.Grid->SetCells(4, 2, "072");
        b.Grid->SetCells(5, 2, "0300");
        b.Button1->Click();
    });
    EXPECT_EQ(Browser->Outcome, 1);
    EXPECT_TRUE(errors.empty());
    const Tmark* m = Route().FirstMark->Next;
    EXPECT_EQ(m->Waypoint().Text.str(), "Needles");
    EXPECT_EQ(m->Waypoint().Lat, 3025000);
    EXPECT_EQ(m->Waypoint().Lon, -80000);
    EXPECT_EQ(m->Waypoint().Speed.Value(), base::Real48(7.2L).Value());
    EXPECT_EQ(m->Waypoint().XteMax, 300);
    EXPECT_EQ(m->Left(), 494);
    EXPECT_EQ(m->Top(), 394);
    EXPECT_EQ(Route().FirstMark->Waypoint().Speed.Value(), base::Real48(5.04L).Value());
    EXPECT_EQ(Route().FirstMark->Waypoint().XteMax, 12345);
    EXPECT_TRUE(Route().Modified);

    // "Update" without an edit marks the route modified and changes nothing.
    Route().Modified = false;
    List([&](TBrowser& b) { b.Button1->Click(); });
    EXPECT_TRUE(Route().Modified);
    EXPECT_EQ(Route().FirstMark->Next->Waypoint().XteMax, 300);
    EXPECT_EQ(Route().FirstMark->Waypoint().XteMax, 12345);
}

// A text read from a file with control characters (CR LF, a tab, an escape) shows them as blanks;
// left as shown it keeps its bytes, typed over it takes what was typed.
TEST_F(WaypointTable, ControlCharactersOfATextShowAsBlanksAndTheTextKeepsItsBytes) {
    ThreeWaypoints();
    const std::string start = "Buoy\r\nRed\t\x1B";
    const std::string north = std::string("No\0rth", 6);
    TWaypoint w = Route().FirstMark->Waypoint();
    w.Text = start;
    Route().FirstMark->SetWaypoint(w);
    w = Route().FirstMark->Next->Waypoint();
    w.Text = north;
    Route().FirstMark->Next->SetWaypoint(w);
    List([&](TBrowser& b) {
        EXPECT_EQ(b.Grid->Cells(1, 1), "Buoy  Red  ");
        EXPECT_EQ(b.Grid->Cells(1, 2), "No rth");
        EXPECT_EQ(b.Grid->Cells(1, 3), "East");
        b.Button1->Click();
    });
    EXPECT_EQ(Browser->Outcome, 1);
    EXPECT_EQ(Route().FirstMark->Waypoint().Text.str(), start);
    EXPECT_EQ(Route().FirstMark->Next->Waypoint().Text.str(), north);
    List([&](TBrowser& b) {
        b.Grid->SetCells(1, 1, "Red buoy");
        b.Button1->Click();
    });
    EXPECT_EQ(Route().FirstMark->Waypoint().Text.str(), "Red buoy");
    EXPECT_EQ(Route().FirstMark->Next->Waypoint().Text.str(), north);
}

TEST_F(WaypointTable, TheEditorTypesThroughTheColumnsMask) {
    ThreeWaypoints();
    List([&](TBrowser& b) {
        b.Grid->SetCol(5);
        b.Grid->SetRow(3);
        b.Grid->SetEditorMode(true);
        widgets::TMaskEdit* e = b.Grid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->EditMask(), "0.000nm;0;_");
        EXPECT_EQ(e->EditText(), "1.500nm");
        e->SetEditText("0.075nm");
        b.Button1->Click();  // the open editor's text goes into its cell first
    });
    EXPECT_EQ(Route().LastMark->Waypoint().XteMax, 75);
}

TEST_F(WaypointTable, ACellThatDoesNotConvertIsNamedAndNothingChanges) {
    struct Case {
        int32_t col, row;
        const char* text;
        const char* message;
    } cases[] = {
        {2, 3, "09100000N", "Lat of wp 2: a latitude is at most 90\xB0."},
        {3, 2, "18100000E", "Long of wp 1: a longitude is at most 180\xB0."},
        {2, 1, "05060000N", "Lat of wp 0: minutes must be under 60."},
        {2, 2, "05021000E", "Lat of wp 1: the hemisphere must be N or S."},
        {4, 3, "0 5", "Speed of wp 2: '0_.5kt' is not complete."},
        {5, 2, "", "XTE of wp 1: '_.___nm' is not complete."},
        {4, 3, "0x5", "Speed of wp 2: '0x5' is not a whole number."},
        // Half-typed: never read as 0.1 kt or 0.002 nm, nor as a bare conversion error.
        {4, 2, "1", "Speed of wp 1: '1_._kt' is not complete."},
        {5, 3, "2", "XTE of wp 2: '2.___nm' is not complete."},
        {2, 2, "056",
         "Lat of wp 1: '056\xB0"
         "__.___ _' is not complete."},
        {3, 1, "0012500",
         "Long of wp 0: '001\xB0"
         "25.00_ _' is not complete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Route().EmptyRoute();
        ThreeWaypoints();
        errors.clear();
        bool stayedOpen = false;
        List([&](TBrowser& b) {
            // Edits of the rows before the bad cell are not taken either.
            b.Grid->SetCells(1, 1, "Edited");
            b.Grid->SetCells(4, 1, "099");
            b.Grid->SetCells(c.col, c.row, c.text);
            b.Button1->Click();
            stayedOpen = b.Visible() && b.ModalResult() == widgets::mrNone;
            EXPECT_EQ(b.Grid->Col(), c.col);
            EXPECT_EQ(b.Grid->Row(), c.row);
        });
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.message);
        EXPECT_EQ(Route().FirstMark->Waypoint().Text.str(), "Start");
        EXPECT_EQ(Route().FirstMark->Waypoint().Speed.Value(), 5.0L);
        EXPECT_FALSE(Route().Modified);
        EXPECT_EQ(Browser->Outcome, 3);
        EXPECT_FALSE(ErrorBoxShown());
    }
}

// What the user types into the cell's editor and leaves half done.
TEST_F(WaypointTable, AHalfTypedCellInTheEditorIsRefused) {
    ThreeWaypoints();
    bool stayedOpen = false;
    List([&](TBrowser& b) {
        b.Grid->SetCol(4);
        b.Grid->SetRow(2);
        b.Grid->SetEditorMode(true);
        widgets::TMaskEdit* e = b.Grid->InplaceEditor();
        ASSERT_NE(e, nullptr);
        e->SetEditText("1_._kt");
        b.Button1->Click();
        stayedOpen = b.Visible() && b.ModalResult() == widgets::mrNone;
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Speed of wp 1: '1_._kt' is not complete.");
    EXPECT_EQ(Route().FirstMark->Next->Waypoint().Speed.Value(), base::Real48(6.5L).Value());
    EXPECT_FALSE(Route().Modified);
}

TEST_F(WaypointTable, AWrongCellCanBeMendedAndUpdatedAgain) {
    ThreeWaypoints();
    List([&](TBrowser& b) {
        b.Grid->SetCells(4, 2, "x");
        b.Button1->Click();
        b.Grid->SetCells(4, 2, "080");
        b.Button1->Click();
    });
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(Browser->Outcome, 1);
    EXPECT_EQ(Route().FirstMark->Next->Waypoint().Speed.Value(), 8.0L);
    EXPECT_TRUE(Route().Modified);
}

// 1500 nautical miles due north at 6 knots: 1500000 x 3.6 / 6 = 900000 s, 250 hours.
TEST_F(WaypointTable, LongRoutesShowTheirWholeLengthAndTime) {
    Add(1200000, kLon0, 6.0L, 100, "");  // 20°N
    Add(2700000, kLon0, 6.0L, 100, "");  // 45°N
    List([&](TBrowser& b) {
        EXPECT_EQ(b.Grid->Cells(6, 2), "1500.0nm");
        EXPECT_EQ(b.Grid->Cells(7, 2), "250:00:00");
        EXPECT_EQ(b.Grid->Cells(6, 3), "1500.0nm");
        EXPECT_EQ(b.Grid->Cells(7, 3), "250:00:00");
        EXPECT_EQ(b.Grid->Cells(4, 3), "06.0kt");
        // Every column is as wide as the grid's own measure of its widest cell.
        QAbstractItemView& view = *b.Grid;
        for (int32_t col = 2; col <= 8; ++col)
            EXPECT_LE(view.sizeHintForColumn(col - 1), b.Grid->ColWidths(col)) << col;
    });
}

TEST_F(WaypointTable, NoTimeGivesALegTimeAndAnAverageOfZeroWithoutTheErrorBox) {
    struct Case {
        const char* name;
        int waypoints;
        long double defaultSpeed;
    } cases[] = {{"one waypoint", 1, 5.0L}, {"speed 0, default speed 0", 2, 0.0L}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Route().EmptyRoute();
        dialogs.asked.clear();
        navcore::DefaultSpeed = c.defaultSpeed;
        Add(kLat0, kLon0, 0, 100, "");
        if (c.waypoints > 1) Add(kLat1, kLon0, 0, 100, "");
        List([&](TBrowser& b) {
            const int32_t sum = c.waypoints + 1;
            EXPECT_EQ(b.Grid->Cells(7, c.waypoints), "00:00:00");
            EXPECT_EQ(b.Grid->Cells(4, sum), "00.0kt");
            EXPECT_EQ(b.Grid->Cells(7, sum), "00:00:00");
        });
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(ErrorBoxShown());
    }
}

TEST_F(WaypointTable, AnEmptyRouteShowsNothingAndANamelessOneIsNoName) {
    List([&](TBrowser&) {});
    EXPECT_EQ(shown, 0);
    Add(kLat0, kLon0, 5.0L, 100, "");
    List([&](TBrowser& b) { EXPECT_EQ(b.Caption(), "No Name"); });
    EXPECT_EQ(shown, 1);
}

}  // namespace

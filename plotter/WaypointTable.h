// The waypoint table: TBrowser, a grid dialog that takes its column titles, widths and edit masks
// from the tables BrowseTitles, BrowseWidths and BrowseMasks, and the route editor's "&List"
// command (TFrm::RteList1Click, in WaypointTable.cpp), which shows the route in it: one row per
// waypoint with its name, position, planned speed, cross-track limit, leg length, leg time and
// leg bearing, and a last row with the route's totals and averages.
//
// Only the name, position, speed and limit cells of the waypoint rows can be entered and edited;
// they are drawn through their column's mask. The leg length, time and bearing and the sum row
// are display-only and hold the very text shown, whatever its width (a route of 1000 nautical
// miles and more reads "1234.5nm").
//
// "Update" converts every cell first: a cell with a place of its mask left unfilled, a position
// beyond 90 or 180 degrees, minutes of 60 or more, a hemisphere letter of the wrong kind, or a
// speed or limit that is not a whole number is named by its row and column in an error box; the
// table stays open on that cell and the route is not changed. Only when every cell converts does
// the route take the values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/ShortString.h"
#include "widgets/Controls.h"
#include "widgets/Forms.h"
#include "widgets/StringGrid.h"

namespace plotter {

// The grid dialog's layout tables, filled by the caller before each showing; index = grid
// column (so the grid has at most kBrowseColumns columns).
constexpr int32_t kBrowseColumns = 11;
extern std::array<uint8_t, kBrowseColumns> BrowseWidths;  // pixels
extern std::array<base::ShortString<20>, kBrowseColumns> BrowseTitles;
// Edit masks in the masked edit's syntax (widgets/MaskEdit.h); empty: no mask.
extern std::array<base::ShortString<20>, kBrowseColumns> BrowseMasks;

// The waypoint table's layout, copied into the tables above by RteList1Click.
extern const std::array<const char*, kBrowseColumns> WaypointTitles;
extern const std::array<uint8_t, kBrowseColumns> WaypointWidths;
extern const std::array<const char*, kBrowseColumns> WaypointMasks;

// Columns of the waypoint table.
enum TWaypointColumn : int32_t {
    wcId = 0,
    wcName = 1,
    wcLat = 2,
    wcLon = 3,
    wcSpeed = 4,
    wcXte = 5,
    wcDist = 6,
    wcTime = 7,
    wcBrg = 8,
    wcCount = 9
};

class TBrowser : public widgets::TForm {
  public:
    TBrowser();

    widgets::TStringGrid* Grid = nullptr;
    widgets::TPanel* Panel1 = nullptr;
    widgets::TButton* Button1 = nullptr;  // "Update"
    widgets::TButton* Button2 = nullptr;  // "Cancel", cancel button

    int16_t LastEditCol = 0;  // the highest column that may be entered
    int16_t LastEditRow = 0;  // the highest row that may be entered
    uint8_t Outcome = 3;      // 1 Update, 3 Cancel (also a close by the window manager)

    // Run by "Update" once the open editor's text is in its cell: converts the cells and raises
    // base::EConvertError naming the cell that does not convert (the table then stays open).
    // Not set: "Update" closes at once.
    std::function<void()> OnUpdate;

    // Outcome := 3, then the modal showing; the outcome.
    uint8_t Execute();

    void FormShow(widgets::TObject* Sender);
    void BRteGetEditMask(widgets::TObject* Sender, int32_t ACol, int32_t ARow, std::string& Value);
    void BRteDrawCell(widgets::TObject* Sender, int32_t ACol, int32_t ARow,
                      const widgets::TRect& Rect, widgets::TGridDrawState State);
    void BRteSelectCell(widgets::TObject* Sender, int32_t ACol, int32_t ARow, bool& CanSelect);
    void Button1Click(widgets::TObject* Sender);
    void Button2Click(widgets::TObject* Sender);
};

// The one grid dialog, made at program start.
extern TBrowser* Browser;

// Tenths as a text with one decimal: at least intDigits digits before the point, then the
// suffix ("012.3nm" for 123 tenths with 3 digits; "1500.0nm" for 15000).
std::string TenthsText(int64_t tenths, int intDigits, const std::string& suffix);
// Seconds of a leg of legThou thousandths of a nautical mile at speedKnots (the default speed
// when that is 0 or less): legThou x 3.6 / speed, rounded; 0 when both speeds are 0 or less;
// held at 2147483647.
int32_t LegSeconds(int32_t legThou, long double speedKnots, long double defaultKnots);

}  // namespace plotter

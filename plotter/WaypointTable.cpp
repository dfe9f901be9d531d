/*
 * Shows a route as a grid of texts and writes the edited texts back to its waypoints.
 * RteList1Click drives it all: it puts the cell texts into the grid and the layout into
 * BrowseTitles, BrowseWidths and BrowseMasks, which FormShow and the grid's handlers then read, so
 * the tables must be filled before Execute. "Update" calls back into the OnUpdate function that
 * RteList1Click has set, which converts the cells into a separate list of waypoints. The route
 * itself changes after Execute has returned 1, so a cancelled or failed conversion leaves it as it
 * was.
 */
#include "plotter/WaypointTable.h"

#include <QFontMetrics>
#include <QStyle>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Rounding.h"
#include "markers/RouteControl.h"
#include "markers/WaypointDialog.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "navcore/Prompts.h"
#include "plotter/MainWindow.h"
#include "widgets/Dialogs.h"
#include "widgets/MaskEdit.h"

namespace plotter {

using namespace widgets;

TBrowser* Browser = nullptr;
// Zero until a caller fills them, and a width of 0 would hide its column. The element type holds
// at most 255, so a computed width has to be limited before it is stored here.
std::array<uint8_t, kBrowseColumns> BrowseWidths{};
std::array<base::ShortString<20>, kBrowseColumns> BrowseTitles{};
std::array<base::ShortString<20>, kBrowseColumns> BrowseMasks{};

namespace {

constexpr int32_t kHelp = 2000;
constexpr const char* kCoordMask = markers::kWaypointCoordMask;
// The limit in thousandths of a nautical mile, four digits as the waypoint dialog shows them.
constexpr const char* kXteMask = "0.000nm;0;_";

}  // namespace

// Titles, widths and masks run in parallel, indexed by TWaypointColumn. The last two entries only
// pad them to kBrowseColumns: the grid is given wcCount columns and does not reach them.
const std::array<const char*, kBrowseColumns> WaypointTitles = {
    "Id", "Name", "Lat", "Long", "Speed", "XTE", "Dist", "Time", "BRG", "", ""};
const std::array<uint8_t, kBrowseColumns> WaypointWidths = {40, 160, 80, 80, 48, 52,
                                                            58, 60,  48, 0,  0};
// The 0 between the semicolons keeps the mask's literals out of the cell: a speed cell holds "055"
// and is drawn as "05.5kt". A new editable number column needs its mask here, or its raw digits
// are shown.
const std::array<const char*, kBrowseColumns> WaypointMasks = {
    "", "", kCoordMask, kCoordMask, "00.0kt;0;_", kXteMask, "", "", "", "", ""};

// Integer arithmetic throughout, so no rounding can creep in: 7 tenths with 2 digits give "0",
// padded to "00", then ".7". A negative value is shown as zero, which also keeps the remainder a
// valid digit.
std::string TenthsText(int64_t tenths, int intDigits, const std::string& suffix) {
    if (tenths < 0) tenths = 0;
    std::string whole = std::to_string(tenths / 10);
    if (whole.size() < static_cast<size_t>(intDigits))
        whole.insert(0, static_cast<size_t>(intDigits) - whole.size(), '0');
    return whole + "." + static_cast<char>('0' + tenths % 10) + suffix;
}

// Thousandths of a mile over knots need the factor 3600 / 1000: 2500 at 5 knots is 2500 x 3.6 / 5
// = 1800 seconds.
int32_t LegSeconds(int32_t legThou, long double speedKnots, long double defaultKnots) {
    const long double s = speedKnots > 0 ? speedKnots : defaultKnots;
    // Written as a negation so that a speed that is not a number also ends here, before the
    // division.
    if (!(s > 0)) return 0;
    const long double t = legThou * 3.6L / s;
    // Checked before rounding, because a very slow speed can give a time that does not fit the
    // 32-bit result.
    if (!(t < 2147483647.0L)) return INT32_MAX;
    return base::Round(t);
}

// ---- The grid dialog --------------------------------------------------------------------------

TBrowser::TBrowser() {
    setObjectName("Browser");
    SetCaption("Browser");
    SetBorderStyle(bsDialog);
    // No border icons: only the dialog's buttons close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetPosition(poScreenCenter);
    SetClientWidth(634);
    SetClientHeight(271);
    SetHelpContext(kHelp);

    Panel1 = new TPanel(this);
    Panel1->setObjectName("Panel1");
    Panel1->SetAlign(alBottom);
    Panel1->SetHeight(41);
    Panel1->SetHelpContext(kHelp);

    Button1 = new TButton(Panel1);
    Button1->setObjectName("Button1");
    Button1->SetBounds(200, 8, 89, 25);
    Button1->SetCaption("Update");
    Button1->SetHelpContext(kHelp);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = new TButton(Panel1);
    Button2->setObjectName("Button2");
    Button2->SetBounds(344, 8, 89, 25);
    Button2->SetCaption("Cancel");
    Button2->SetCancel(true);
    Button2->SetHelpContext(kHelp);
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };

    Grid = new TStringGrid(this);
    Grid->setObjectName("Grid");
    Grid->SetAlign(alClient);
    Grid->SetDefaultColWidth(60);
    Grid->SetDefaultRowHeight(16);
    Grid->SetOptions(goEditing | goColSizing);
    Grid->SetHelpContext(kHelp);
    Grid->OnDrawCell = [this](TObject* s, int32_t c, int32_t r, const TRect& rect,
                              TGridDrawState st) { BRteDrawCell(s, c, r, rect, st); };
    Grid->OnSelectCell = [this](TObject* s, int32_t c, int32_t r, bool& ok) {
        BRteSelectCell(s, c, r, ok);
    };

    OnShow = [this](TObject* s) { FormShow(s); };
}

// The layout tables, the grid's cells and OnUpdate must be set before this call. Any way of
// closing that does not pass through Button1Click leaves the 3 in place.
uint8_t TBrowser::Execute() {
    Outcome = 3;
    ShowModal();
    return Outcome;
}

// Runs at each showing and takes over whatever the layout tables hold by then. The loop is bound
// by both counts, as the grid may have fewer columns than the tables.
void TBrowser::FormShow(TObject*) {
    for (int32_t i = 0; i < Grid->ColCount() && i < kBrowseColumns; ++i) {
        Grid->SetCells(i, 0, BrowseTitles[static_cast<size_t>(i)].str());
        Grid->SetColWidths(i, BrowseWidths[static_cast<size_t>(i)]);
    }
    Outcome = 3;
}

// Leaves Value untouched for the title row, the id column and columns beyond the tables. It is not
// connected in the constructor; RteList1Click attaches it to the grid.
void TBrowser::BRteGetEditMask(TObject*, int32_t ACol, int32_t ARow, std::string& Value) {
    if (ACol == 0 || ARow == 0 || ACol >= kBrowseColumns) return;
    Value = BrowseMasks[static_cast<size_t>(ACol)].str();
}

void TBrowser::BRteDrawCell(TObject*, int32_t ACol, int32_t ARow, const TRect& Rect,
                            TGridDrawState) {
    // The cells that can be edited show their text through the column's mask; display-only
    // cells hold the text as shown.
    if (ACol < Grid->FixedCols() || ARow < Grid->FixedRows() || ACol >= kBrowseColumns) return;
    // The sum row and the leg columns hold finished text such as "012.3nm"; a mask laid over it
    // would garble it.
    if (ACol > LastEditCol || ARow > LastEditRow) return;
    const std::string mask = BrowseMasks[static_cast<size_t>(ACol)].str();
    if (mask.empty()) return;
    TCanvas& c = Grid->Canvas();
    // The cell is cleared first, so that the masked text does not lie over anything already
    // painted there.
    c.FillRect(Rect);
    c.TextOut(Rect.Left + 2, Rect.Top + 2, FormatMaskText(mask, Grid->Cells(ACol, ARow)));
}

// Keeps the selection, and with it the editor, inside the editable block. With both limits still
// at 0 every waypoint cell is refused, so the caller has to set them.
void TBrowser::BRteSelectCell(TObject*, int32_t ACol, int32_t ARow, bool& CanSelect) {
    CanSelect = ACol <= LastEditCol && ARow <= LastEditRow;
}

void TBrowser::Button1Click(TObject*) {
    Grid->SetEditorMode(false);  // what is being typed goes into its cell first
    // The conversion runs while the dialog is still open, so that a bad cell can be corrected in
    // place; Outcome becomes 1 only after it has succeeded.
    if (OnUpdate) {
        try {
            OnUpdate();
        } catch (const base::EConvertError& e) {
            navcore::ErrorBox(e.what());
            return;  // stays open, nothing changed
        }
    }
    Outcome = 1;
    Close();
}

void TBrowser::Button2Click(TObject*) {
    Outcome = 3;
    Close();
}

// ---- The route editor's "&List" ----------------------------------------------------------------

namespace {

// The degree sign is appended as the single byte 0xB0, its Latin-1 code, not as UTF-8.
std::string BearingText(const markers::TWaypoint& from, const markers::TWaypoint& to) {
    const navcore::TBearingDistance bd = navcore::BearingDistance(from.Position(), to.Position());
    return navcore::RealText41(navcore::RadToDeg(bd.Bearing.Value())) + "\xB0";
}

// What the user calls a cell: its column's title and its row's name ("Speed of wp 2").
std::string CellName(int32_t col, int32_t index) {
    // The index is the waypoint's number, counted from 0 as in the "wp" column, which is the grid
    // row less one.
    return std::string(WaypointTitles[static_cast<size_t>(col)]) + " of wp " +
           std::to_string(index);
}

}  // namespace

void TFrm::RteList1Click(TObject*) {
    markers::TRouteControl& rc = *RouteControl;
    if (rc.RouteIsEmpty() || Browser == nullptr) return;
    try {
        rc.Renumber();
        Browser->SetWidth(640);
        // The sum row below reads FirstMark and LastMark, so a route without waypoints must not
        // get that far.
        if (rc.Count < 1) return;
        TStringGrid& g = *Browser->Grid;
        g.OnGetEditMask = [](TObject* s, int32_t c, int32_t r, std::string& v) {
            Browser->BRteGetEditMask(s, c, r, v);
        };
        // Closing an editor puts its text into its cell, so this comes before the grid is resized
        // and refilled; later, it could overwrite a new text.
        g.SetEditorMode(false);
        g.SetColCount(wcCount);
        // Row 0 holds the titles, rows 1 to Count the waypoints and row Count + 1 the sum;
        // waypoint i is thus in row i + 1.
        g.SetRowCount(rc.Count + 2);

        // The waypoint rows, with the texts of the number cells as shown (a cell left as shown
        // keeps the stored value exactly, as in the waypoint dialog).
        std::vector<markers::Tmark*> marks;
        std::vector<std::string> nameShown;
        std::vector<std::string> speedShown;
        std::vector<std::string> xteShown;
        marks.reserve(static_cast<size_t>(rc.Count));
        const long double defaultSpeed = navcore::DefaultSpeed.Value();
        int64_t total = 0;
        int32_t i = 0;
        for (markers::Tmark* m = rc.FirstMark; m; m = m->Next, ++i) {
            const markers::TWaypoint& w = m->Waypoint();
            const int32_t row = i + 1;
            marks.push_back(m);
            speedShown.push_back(markers::WaypointSpeedText(w.Speed));
            xteShown.push_back(markers::WaypointXteText(w.XteMax));
            const int32_t secs = LegSeconds(m->LegDistance, w.Speed.Value(), defaultSpeed);
            // Added in 64 bits and held at the 32-bit maximum after each leg, so the sum cannot
            // overflow and the later cast to int32_t is exact.
            total = std::min<int64_t>(total + secs, INT32_MAX);
            g.SetCells(wcId, row, "wp " + std::to_string(i));
            // Control characters of the text show as blanks; a cell left as shown keeps the
            // stored bytes.
            nameShown.push_back(navcore::ShownText(w.Text.str()));
            g.SetCells(wcName, row, nameShown.back());
            g.SetCells(wcLat, row, navcore::PackedToEditText(navcore::PackCoord(w.Lat), true));
            g.SetCells(wcLon, row, navcore::PackedToEditText(navcore::PackCoord(w.Lon), false));
            g.SetCells(wcSpeed, row, speedShown.back());
            g.SetCells(wcXte, row, xteShown.back());
            // Thousandths become tenths by cutting, not rounding: 1290 gives 12 and reads
            // "001.2nm".
            g.SetCells(wcDist, row, TenthsText(m->LegDistance / 100, 3, "nm"));
            g.SetCells(wcTime, row, navcore::SecondsText(secs));
            g.SetCells(wcBrg, row, m->Prev ? BearingText(m->Prev->Waypoint(), w) : "");
        }

        // The sum row: display-only, so its texts are written as shown.
        const int32_t sum = rc.Count + 1;
        const int64_t distance = rc.FirstMark->DistanceToEnd();
        // Tenths of a knot, hence 36 in place of 3.6: 5000 thousandths in 3600 seconds give 50,
        // shown as "05.0kt". A total time of 0 gives 0 instead of a division by zero.
        const int64_t avgTenths =
            total > 0 ? base::Round(static_cast<long double>(distance) * 36 / total) : 0;
        g.SetCells(wcId, sum, "");
        g.SetCells(wcName, sum, "Sum and average");
        g.SetCells(wcLat, sum, FormatMaskText(kCoordMask, "00000000N"));
        g.SetCells(wcLon, sum, FormatMaskText(kCoordMask, "00000000E"));
        g.SetCells(wcSpeed, sum, TenthsText(avgTenths, 2, "kt"));
        g.SetCells(wcXte, sum, FormatMaskText(kXteMask, "0000"));
        g.SetCells(wcDist, sum, TenthsText(distance / 100, 3, "nm"));
        g.SetCells(wcTime, sum, navcore::SecondsText(static_cast<int32_t>(total)));
        g.SetCells(wcBrg, sum, BearingText(rc.FirstMark->Waypoint(), rc.LastMark->Waypoint()));

        Browser->SetCaption(rc.RouteName.str().empty() ? "No Name" : rc.RouteName.str());
        Browser->LastEditCol = wcXte;
        // With 3 waypoints the grid has 5 rows and the limit is 3, the last waypoint row; the sum
        // row 4 stays out of reach.
        Browser->LastEditRow = static_cast<int16_t>(g.RowCount() - 2);
        for (size_t c = 0; c < static_cast<size_t>(kBrowseColumns); ++c) {
            BrowseMasks[c] = WaypointMasks[c];
            BrowseTitles[c] = WaypointTitles[c];
            BrowseWidths[c] = WaypointWidths[c];
        }
        // The number columns widen to their widest text as shown, in the grid's font, with the
        // margins that the grid keeps around a cell's text.
        const QFontMetrics fm(g.font());
        const int32_t margin = 2 * (g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
        // This must follow the copy of WaypointWidths above, which would undo it, and precede
        // Execute, whose FormShow applies the widths. The id and name columns keep their fixed
        // widths.
        for (int32_t c = wcLat; c < wcCount; ++c) {
            int32_t w = WaypointWidths[static_cast<size_t>(c)];
            for (int32_t r = 1; r <= sum; ++r) {
                // Editable cells are measured as drawn, with the mask's literals; the other cells
                // already hold their final text.
                const std::string text =
                    c <= wcXte && r < sum
                        ? FormatMaskText(WaypointMasks[static_cast<size_t>(c)], g.Cells(c, r))
                        : g.Cells(c, r);
                w = std::max(w, fm.horizontalAdvance(ToQt(text)) + margin);
            }
            BrowseWidths[static_cast<size_t>(c)] = static_cast<uint8_t>(std::min(w, 255));
        }
        g.SetCol(1);
        g.SetRow(1);
        g.SetTopRow(1);

        // "Update": every cell converted before anything changes.
        std::vector<markers::TWaypoint> edited;
        // Captures this function's locals by reference, so it must not stay in Browser once the
        // function is left; both the normal path and the catch block clear it.
        Browser->OnUpdate = [&] {
            std::vector<markers::TWaypoint> out;
            out.reserve(marks.size());
            for (size_t k = 0; k < marks.size(); ++k) {
                const int32_t row = static_cast<int32_t>(k) + 1;
                // Set ahead of each conversion so that the handler knows which cell failed. Limit
                // is converted before speed, so with both wrong in one row the limit is named
                // first.
                int32_t col = wcLat;
                try {
                    markers::TWaypointFields f;
                    f.Lat = markers::WaypointFieldCoord(g.Cells(wcLat, row), true,
                                                        CellName(wcLat, row - 1));
                    col = wcLon;
                    f.Lon = markers::WaypointFieldCoord(g.Cells(wcLon, row), false,
                                                        CellName(wcLon, row - 1));
                    col = wcXte;
                    const std::string xte = g.Cells(wcXte, row);
                    f.XteMax = markers::WaypointFieldInt(xte, WaypointMasks[wcXte],
                                                         CellName(wcXte, row - 1));
                    f.XteKept = xte == xteShown[k];
                    col = wcSpeed;
                    const std::string speed = g.Cells(wcSpeed, row);
                    f.Tenths = markers::WaypointFieldInt(speed, WaypointMasks[wcSpeed],
                                                         CellName(wcSpeed, row - 1));
                    f.SpeedKept = speed == speedShown[k];
                    const std::string name = g.Cells(wcName, row);
                    f.Text = name == nameShown[k] ? marks[k]->Waypoint().Text.str()
                                                  : name.substr(0, markers::kWaypointTextMax);
                    out.push_back(markers::ApplyFields(marks[k]->Waypoint(), f, false));
                } catch (const base::EConvertError&) {
                    g.SetCol(col);
                    g.SetRow(row);
                    // Passed on to Button1Click, which shows the message and keeps the dialog open
                    // on the cell just selected.
                    throw;
                }
            }
            // Reached when every row has converted. An attempt that fails drops its partial list,
            // and the next one starts from an empty one.
            edited = std::move(out);
        };
        const uint8_t outcome = Browser->Execute();
        Browser->OnUpdate = nullptr;
        if (outcome != 1) return;

        // The route must still be the one shown (nothing edits it while the table is open).
        size_t k = 0;
        // Walks the live list and compares addresses only, so a remembered pointer is not followed
        // until it is known to be in the route. A difference in order or number ends the command
        // with nothing written.
        for (markers::Tmark* m = rc.FirstMark; m; m = m->Next, ++k)
            if (k >= marks.size() || marks[k] != m) return;
        if (k != marks.size() || edited.size() != marks.size()) return;
        // All waypoints are stored first; markers, numbering and overlay are then brought up to
        // date once for the whole route, and the repaint comes last so that it shows the final
        // state.
        for (k = 0; k < marks.size(); ++k)
            marks[k]->SetWaypoint(edited[k]);
        rc.Modified = true;
        rc.RepositionMarkers();
        rc.Renumber();
        rc.InvalidateOverlay();
        Olay->Repaint();
    } catch (...) {
        if (Browser != nullptr) Browser->OnUpdate = nullptr;
        widgets::MessageBox("Error!", "Browse", widgets::MB_OKCANCEL);
    }
}

}  // namespace plotter

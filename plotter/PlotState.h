// The plotter's shared state: the globals of the main window's unit that the plotter's windows
// share, and the plotter-only part of the core's global block (port state, status text, chart
// flag, display texts). All zero at program start; ResetPlotState puts them back, for tests.
#pragma once

#include <cstdint>

#include "base/ShortString.h"
#include "navcore/Types.h"

namespace plotter {

// Two 16-bit pixel coordinates.
struct TPoint16 {
    int16_t X = 0;
    int16_t Y = 0;
};

// Mouse mode of the chart: 0 automatic, 1 move map, 3 add waypoints, 4 insert waypoints,
// 5 measure. First set by ReadInits.
extern uint8_t MouseMode;
// Tick mark of the last complete NMEA line or dead-reckoning step.
extern uint16_t LastFixTick;
// Tick mark of the last autopilot sentence.
extern uint16_t LastPilotTick;
// The mark's position.
extern navcore::TLatLon MarkPos;
// Last mouse position over the chart, chart pixels.
extern TPoint16 CursorPoint;
// A point in the main window's client coordinates on which a position is to be placed.
extern TPoint16 WindowPoint;

// A line or rectangle of two 16-bit pixel points.
struct TRect16 {
    int16_t Left = 0;
    int16_t Top = 0;
    int16_t Right = 0;
    int16_t Bottom = 0;
};
// 1 after a left press on the chart; 0 when a measuring line is erased.
extern uint8_t MouseIsDown;
// 1 while a measuring line is drawn on the overlay.
extern uint8_t LineShown;
// The measuring line: its start (Left, Top) and end (Right, Bottom), chart pixels. While the chart
// is dragged, (Right, Bottom) is the press point.
extern TRect16 DragRect;

// 0 no port opened yet, 1 a port setting was applied without error, 2 opening the port failed.
extern uint8_t ComState;
// The status text of the info line and the dashboard ("GPS", "DR"), at most 40 characters.
extern base::ShortString<40> ErrorText;
// False until the first chart is loaded.
extern bool ChartLoaded;

// The display texts that the boat display writes and the dashboard shows.
extern base::ShortString<12> BoatLatText;
extern base::ShortString<12> BoatLonText;
extern base::ShortString<12> BoatCourseText;
extern base::ShortString<12> BoatSpeedText;
extern base::ShortString<10> VariationText;
extern base::ShortString<12> MarkLatText;
extern base::ShortString<12> MarkLonText;
extern base::ShortString<12> MarkBrgText;
extern base::ShortString<12> MarkDistText;

void ResetPlotState();

}  // namespace plotter

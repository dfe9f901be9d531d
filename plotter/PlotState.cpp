/*
 * Defines the globals that the plotter's windows share and one function that returns them,
 * together with the autopilot's own state, to their starting values. A variable added here also
 * needs a line in ResetPlotState, or its value carries over from one test to the next.
 */
#include "plotter/PlotState.h"

#include "plotter/Autopilot.h"

namespace plotter {

uint8_t MouseMode = 0;
uint16_t LastFixTick = 0;
uint16_t LastPilotTick = 0;
navcore::TLatLon MarkPos;
TPoint16 CursorPoint;
TPoint16 WindowPoint;
uint8_t MouseIsDown = 0;
uint8_t LineShown = 0;
TRect16 DragRect;

uint8_t ComState = 0;
base::ShortString<40> ErrorText;
bool ChartLoaded = false;

base::ShortString<12> BoatLatText;
base::ShortString<12> BoatLonText;
base::ShortString<12> BoatCourseText;
base::ShortString<12> BoatSpeedText;
base::ShortString<10> VariationText;
base::ShortString<12> MarkLatText;
base::ShortString<12> MarkLonText;
base::ShortString<12> MarkBrgText;
base::ShortString<12> MarkDistText;

void ResetPlotState() {
    MouseMode = 0;
    LastFixTick = LastPilotTick = 0;
    MarkPos = {};
    CursorPoint = {};
    WindowPoint = {};
    MouseIsDown = LineShown = 0;
    DragRect = {};
    ComState = 0;
    ErrorText = "";
    ChartLoaded = false;
    BoatLatText = BoatLonText = BoatCourseText = BoatSpeedText = "";
    VariationText = "";
    MarkLatText = MarkLonText = MarkBrgText = MarkDistText = "";
    // The autopilot resets its own state, so a single call to ResetPlotState covers both.
    ResetAutopilot();
}

}  // namespace plotter

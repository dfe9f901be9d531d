// The navigation core's globals: one set in each program. Settings are set by ReadSettings, the
// chart register by LoadChartRegister, the boat by the plotter. ResetGlobals puts every one back to
// its state at program start, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Real48.h"
#include "base/ShortString.h"
#include "navcore/SecTimer.h"
#include "navcore/Speaker.h"
#include "navcore/Types.h"

namespace navcore {

// --- Paths (ReadSettings). Paths keep every byte: Linux paths are longer than the old 80.
extern std::string ProgDir;           // the program directory (or KELVANE_HOME), ending with "/"
extern std::string IniFileName;       // ProgDir + "KELVANE.INI"
extern std::string ChartRegFileName;  // ProgDir + "KELCHART.DIR"
extern std::string RouteRegFileName;  // ProgDir + "KELROUTE.DIR"
extern std::string ChartDir;          // chart bitmaps, through ExpandPath
extern std::string RouteDir;          // route files, through ExpandPath
extern std::string TraceDir;          // trace files, through ExpandPath

// --- Settings variables (ReadSettings, SaveSettings).
extern base::ShortString<2> UnitId;  // talker of the sentences sent to the autopilot
extern int16_t ComPort;              // 0 none, 1 to 4: COM1 to COM4
extern int16_t RoutePreload;         // seconds to go below which the next waypoint is taken
extern uint16_t AutoPUpd;            // seconds between autopilot sentences; 0 at every refresh
extern uint16_t AutoPMsg;            // 1 "APA", 2 "APB", other values send nothing
extern uint16_t AutoPXTEAmp;         // percent applied to the cross-track error sent
extern int32_t RouteForce;           // thousandths of a nautical mile of range growth
extern int16_t DoubleClickAction;    // 0 measure, 1 best chart
extern int16_t ShowTime;             // seconds between redraws of the boat
extern uint16_t TraceTime;           // least ticks between two trace points
extern int32_t TraceDistance;        // least thousandths of a nautical mile between trace points
extern base::Real48 TraceCompDev;    // least course change for a trace point, radians
extern base::Real48 DefaultSpeed;    // planned speed of new waypoints, knots
extern int32_t DefaultXTE;           // cross-track limit of new waypoints, thousandths of a NM
extern int16_t BoatColor;            // colour index of the boat symbol
extern bool AutoLoggbook;            // read and written back only
extern bool ShowRings;               // range rings and look-ahead line on
extern bool ShowTrace;               // trace recording on at start-up
extern bool ShowDashboard;           // dashboard instead of the info line
extern bool AutoScrollOn;            // the chart follows the boat
extern bool AutoOffset;              // the boat is shown ahead of centre along its course
extern bool WarningSound;            // warning sounds on
extern bool RouteInfobox;            // hints of the waypoint markers on

// --- Chart register (LoadChartRegister).
extern TChartEntry CurrentChart;  // the chart shown, or being calibrated; Scale 0: none yet
// The in-memory register in file order; it is built once at start-up.
extern std::vector<TChartEntry> ChartRegList;
// Entries that could not be read at loading, as "<name>: <error message>", for the programs to
// show once after start-up.
extern std::vector<std::string> ChartRegSkipped;
inline int32_t ChartRegCount() {
    return static_cast<int32_t>(ChartRegList.size());
}

// --- Boat, seconds counter and warning sound (the plotter).
extern TBoatData BoatData;
extern TSecTimer SecTimer;
extern TSpeaker Speaker;

// Every global back to its state at program start (zero, empty).
void ResetGlobals();

}  // namespace navcore

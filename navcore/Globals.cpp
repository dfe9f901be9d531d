/*
 * Defines the storage behind the navigation core's shared paths, settings, chart list and boat
 * state, and returns it all to the start values in one function. The variables are plain objects
 * with no locking of their own. ResetGlobals names each of them by hand, so a new global needs
 * both a definition here and a line there, or the value left by one test leaks into the next.
 */
#include "navcore/Globals.h"

namespace navcore {

std::string ProgDir;
std::string IniFileName;
std::string ChartRegFileName;
std::string RouteRegFileName;
std::string ChartDir;
std::string RouteDir;
std::string TraceDir;

base::ShortString<2> UnitId;
int16_t ComPort = 0;
int16_t RoutePreload = 0;
uint16_t AutoPUpd = 0;
uint16_t AutoPMsg = 0;
uint16_t AutoPXTEAmp = 0;
int32_t RouteForce = 0;
int16_t DoubleClickAction = 0;
int16_t ShowTime = 0;
uint16_t TraceTime = 0;
int32_t TraceDistance = 0;
base::Real48 TraceCompDev;
base::Real48 DefaultSpeed;
int32_t DefaultXTE = 0;
int16_t BoatColor = 0;
bool AutoLoggbook = false;
bool ShowRings = false;
bool ShowTrace = false;
bool ShowDashboard = false;
bool AutoScrollOn = false;
bool AutoOffset = false;
bool WarningSound = false;
bool RouteInfobox = false;

TChartEntry CurrentChart;
std::vector<TChartEntry> ChartRegList;
std::vector<std::string> ChartRegSkipped;

TBoatData BoatData;
TSecTimer SecTimer;
TSpeaker Speaker;

void ResetGlobals() {
    ProgDir.clear();
    IniFileName.clear();
    ChartRegFileName.clear();
    RouteRegFileName.clear();
    ChartDir.clear();
    RouteDir.clear();
    TraceDir.clear();
    UnitId = "";
    // Each chain holds variables of one integer type, so the zero passes along it without a
    // narrowing conversion.
    ComPort = RoutePreload = DoubleClickAction = ShowTime = BoatColor = 0;
    AutoPUpd = AutoPMsg = AutoPXTEAmp = TraceTime = 0;
    RouteForce = TraceDistance = DefaultXTE = 0;
    TraceCompDev = 0;
    DefaultSpeed = 0;
    AutoLoggbook = ShowRings = ShowTrace = ShowDashboard = false;
    AutoScrollOn = AutoOffset = WarningSound = RouteInfobox = false;
    // Assigning a fresh object also resets fields that are added to the type later.
    CurrentChart = TChartEntry{};
    ChartRegList.clear();
    ChartRegSkipped.clear();
    BoatData = TBoatData{};
    SecTimer = TSecTimer{};
    Speaker = TSpeaker{};
}

}  // namespace navcore

#include "plotter/Autopilot.h"

#include <cmath>
#include <cstdlib>

#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "navcore/Nmea.h"
#include "plotter/PlotState.h"

namespace plotter {

namespace {

// The tick in which the last sentence went out.
bool sentOnce = false;
uint16_t sentTick = 0;

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

// x rounded to the nearest integer, halves to even, as a 64-bit value: the cross-track error
// scaled by a percentage of up to 65535 leaves 32 bits.
long double RoundEven(long double x) {
    long double f = std::floor(x);
    const long double diff = x - f;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(f, 2.0L) != 0)) f += 1;
    return f;
}

}  // namespace

bool IsPilotTalker(std::string_view unitId) {
    return unitId.size() == 2 && IsCapital(unitId[0]) && IsCapital(unitId[1]);
}

std::string PilotTalker(std::string_view unitId) {
    return IsPilotTalker(unitId) ? std::string(unitId) : std::string("GP");
}

std::string XteField(int32_t xte, uint16_t ampPercent) {
    long double m;
    if (ampPercent == 100)
        m = std::fabs(static_cast<long double>(xte));
    else
        m = std::fabs(RoundEven(static_cast<long double>(xte) * ampPercent / 100.0L));
    if (m > 2147483647.0L) m = 2147483647.0L;
    std::string x = navcore::RealText52(m, xte < 0 ? ",R" : ",L");
    if (x.size() > 10) x.resize(10);
    navcore::TrimBlanks(x);
    return x;
}

std::string BearingField(long double rad) {
    // Route following keeps bearings within [0, 2*pi]; anything else is held to the field.
    if (!(rad >= 0)) rad = 0;
    if (rad > 4 * navcore::kPi) rad = 4 * navcore::kPi;
    const long double deg = RoundEven(navcore::RadToDeg(rad));
    std::string b = std::to_string(static_cast<int32_t>(deg));
    if (b.size() > 3) b.resize(3);
    navcore::PadLeft(b, '0', 3);
    return b;
}

std::string BuildAPA(markers::TRouteStatus status) {
    return "$" + PilotTalker(navcore::UnitId.str()) + "APA,A,A," +
           XteField(status.XTE, navcore::AutoPXTEAmp) + ",N,V,V," + BearingField(status.BRG) +
           ",M,0001\r\n";
}

std::string BuildAPB(markers::TRouteStatus status) {
    const std::string c = BearingField(status.CRS);
    return "$" + PilotTalker(navcore::UnitId.str()) + "APB,A,A," +
           XteField(status.XTE, navcore::AutoPXTEAmp) + ",N,V,V," + BearingField(status.BRG) +
           ",M,0001," + c + ",M," + c + ",M";
}

TPilotStep AutopilotStep(bool pilotOn, bool following, const markers::TRouteStatus& status,
                         TPilotPort* port) {
    if (!pilotOn || !following) return TPilotStep::Off;
    const uint16_t now = navcore::SecTimer.Count();
    if (navcore::AutoPUpd != 0 && navcore::SecTimer.TicksSince(LastPilotTick) <= navcore::AutoPUpd)
        return TPilotStep::Waiting;
    // At 4800 baud a tick carries 480 bytes: one sentence a tick at most, however often the
    // display is refreshed.
    if (sentOnce && sentTick == now) return TPilotStep::Waiting;

    std::string s;
    if (navcore::AutoPMsg == 1)
        s = BuildAPA(status);
    else if (navcore::AutoPMsg == 2)
        s = navcore::AddChecksum(BuildAPB(status)) + "\r\n";
    if (s.empty()) {
        LastPilotTick = now;
        return TPilotStep::Silent;
    }
    const int32_t room = port != nullptr ? port->TransmitRoom() : -1;
    if (room < 0) {
        LastPilotTick = now;
        return TPilotStep::Lost;
    }
    const auto length = static_cast<int32_t>(s.size());
    if (room < length) return TPilotStep::Full;
    port->WriteBytes(s.data(), static_cast<int16_t>(length));
    LastPilotTick = now;
    sentOnce = true;
    sentTick = now;
    return TPilotStep::Sent;
}

void ResetAutopilot() {
    sentOnce = false;
    sentTick = 0;
}

}  // namespace plotter

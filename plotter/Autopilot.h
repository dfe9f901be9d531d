// The sentences to the autopilot: "APA" and "APB" built from the route status, and the autopilot
// step of the dashboard refresh that sends them on the GPS port. Free of widgets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "markers/RouteStatus.h"

namespace plotter {

// Whether unitId can open a sentence as its talker: exactly two capital letters.
bool IsPilotTalker(std::string_view unitId);
// The talker that opens a sentence: unitId when IsPilotTalker, else "GP" (an empty, one-letter
// or odd "Unit Id" of an older file makes sentences that receivers refuse or read as another
// talker).
std::string PilotTalker(std::string_view unitId);

// The cross-track fields "<magnitude>,<L|R>": the magnitude |xte| scaled by ampPercent (100 keeps
// it) in nautical miles with two decimals, the letter from the sign of the unscaled xte ("R" for
// a boat left of the leg, which steers to starboard; "L" for 0 and above). xte in thousandths of
// a nautical mile. Never raises: a scaled magnitude beyond 32 bits is held at the largest value.
std::string XteField(int32_t xte, uint16_t ampPercent);

// A bearing field: the angle (radians) in whole degrees, three digits, "000" to "360".
std::string BearingField(long double rad);

// "$<talker>APA,A,A,<xte>,N,V,V,<BRG>,M,0001" with carriage return and line feed, no checksum.
// Reads the settings UnitId and AutoPXTEAmp.
std::string BuildAPA(markers::TRouteStatus status);
// "$<talker>APB,A,A,<xte>,N,V,V,<BRG>,M,0001,<CRS>,M,<CRS>,M", without checksum or line end.
std::string BuildAPB(markers::TRouteStatus status);

// What the autopilot step needs of the port.
class TPilotPort {
  public:
    virtual ~TPilotPort() = default;
    // Bytes that the transmit queue takes now without cutting them; negative when no port is open.
    virtual int32_t TransmitRoom() = 0;
    // Queues count bytes; the count queued, negative on an error.
    virtual int16_t WriteBytes(const char* buffer, int16_t count) = 0;
};

// Outcome of one autopilot step.
enum class TPilotStep : uint8_t {
    Off,      // the output is off or no route is followed
    Waiting,  // the interval has not passed, or a sentence already went out in this tick
    Silent,   // "AutoP Msg" names no sentence: nothing is sent, the interval starts again
    Lost,     // no port is open: the sentence is lost, the interval starts again
    Full,     // the sentence does not fit whole in the transmit queue: it waits for room
    Sent,     // the sentence was queued whole
};

// The autopilot step: with the output on and a route followed, once more than AutoPUpd ticks
// have passed since LastPilotTick, builds the sentence that AutoPMsg chooses ("APB" with its
// checksum; both with CR LF) and queues it whole on port, then sets LastPilotTick. At most one
// sentence goes out per tick, whatever the interval; a sentence that does not fit whole in the
// transmit queue is not started. port may be nullptr (no port).
TPilotStep AutopilotStep(bool pilotOn, bool following, const markers::TRouteStatus& status,
                         TPilotPort* port);

// The tick of the last sentence sent forgotten (tests, start-up).
void ResetAutopilot();

}  // namespace plotter

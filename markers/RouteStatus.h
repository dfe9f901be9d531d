// The state of the followed leg, as route following fills it and the dashboard, the steering
// indicator and the autopilot sentences read it. Free of widgets.
#pragma once

#include <cstdint>

#include "base/Real48.h"

namespace markers {

struct TRouteStatus {
    // Cross-track error, thousandths of a nautical mile: the boat's distance from the line of the
    // leg; positive when the boat lies to the right of the leg seen from its start towards the
    // target (steer to port), negative to the left.
    int32_t XTE = 0;
    // Bearing of the leg from its start to the target: radians, magnetic, in [0, 2*pi].
    base::Real48 BRG;
    // Bearing from the boat to the target: radians, magnetic, in [0, 2*pi].
    base::Real48 CRS;
    // Course over ground: radians, magnetic (the boat's course less its variation, like BRG), in
    // [0, 2*pi]; set by the dashboard refresh, never written by route following.
    base::Real48 COG;
    // Range from the boat to the target, thousandths of a nautical mile.
    int32_t RNG = 0;
    // Time to the target at the boat's speed, seconds; 86399 when the speed is not above 0.
    int32_t TTG = 0;
    // Range left to the route's end (RNG and the legs after the target), thousandths of a
    // nautical mile.
    int32_t TRNG = 0;
    // Time left to the route's end, seconds.
    int32_t TTTG = 0;
    // Bearing of the leg after the target: radians, magnetic, in [0, 2*pi]; 0 at the last
    // waypoint.
    base::Real48 NEXT;
    // The target's waypoint number, 0 for the first waypoint.
    int16_t WPID = 0;
};

// The time to go shown when the boat does not move, seconds (23:59:59).
inline constexpr int32_t kNoTimeToGo = 86399;

}  // namespace markers

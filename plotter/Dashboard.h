// The steering indicator of the dashboard and the info line. Free of widgets.
#pragma once

#include <string>

#include "markers/RouteStatus.h"

namespace plotter {

// The 10-character steering indicator: "____||____" on the leg's heading and on the leg; the
// bars move left and "<" fills the right end as the boat lies to the right of the leg or heads
// to the right of it (steer to port), ">" from the left for the other side. From the course
// over ground COG and the leg bearing BRG (both magnetic) and the cross-track error XTE: one
// degree of heading weighs as 5 thousandths of a nautical mile; full scale at 10 steps.
std::string SteerHint(const markers::TRouteStatus& status);

}  // namespace plotter

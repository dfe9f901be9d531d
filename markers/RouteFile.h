// The route file <n>.RTE in the route directory: the route's 63-byte TWaypoint records in route
// order, from the first waypoint to the last, with no header and no trailer. A trailing part of
// less than 63 bytes is ignored when reading.
//
// TRouteControl::SaveRouteFile writes the whole file as one step (a temporary file in the same
// directory, flushed and renamed over the old one), so a crash or a full disk never leaves a half
// written route; a failure is returned for the caller to show, and the route's names stay.
// TRouteControl::LoadRouteFile reads the whole file first and changes the route only when it was
// read and every record holds a position that a waypoint can have (see RoutePositionProblem); on
// an error the route is left as it was. A file of more than kMaxWaypoints records is
// refused before anything is read or allocated. Loading into a route that holds waypoints
// without replace merges the two at their nearest ends into "Merged Routes".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "markers/RouteControl.h"
#include "markers/Waypoint.h"

namespace markers {

// The name a merged route takes.
constexpr const char* kMergedRouteName = "Merged Routes";

// The waypoints of the whole records of `size` bytes of a route file (a torn tail ignored).
std::vector<TWaypoint> DecodeRouteFile(const uint8_t* data, size_t size);
// Why records are no route: the first waypoint (counted from 1) whose latitude lies beyond 90
// degrees or whose longitude lies beyond 180, with the value and the limit; empty when every
// position is one that a waypoint can have. A file of such records is not loaded or merged.
std::string RoutePositionProblem(const std::vector<TWaypoint>& records);
// The bytes of the route's file: every marker's record in chain order.
std::vector<uint8_t> EncodeRouteFile(const TRouteControl& route);
// Why a route file name cannot be used (it is empty or not a plain name: see
// navcore::IsRouteFileName); empty when it is a plain name.
std::string RouteFileNameProblem(const std::string& fileName);

}  // namespace markers

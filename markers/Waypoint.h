// One waypoint of the route, and one 63-byte record of a route file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/Real48.h"
#include "base/ShortString.h"
#include "navcore/Types.h"

namespace markers {

// Bytes of one route file record, little-endian, no alignment:
//   0  4  Lat     signed 32-bit position value (thousandths of a minute, north positive)
//   4  4  Lon     signed 32-bit position value (east positive)
//   8  6  Speed   6-byte real, knots
//  14  2  (reserved, never interpreted)
//  16  4  XteMax  signed 32-bit, thousandths of a nautical mile
//  20  2  (reserved, never interpreted)
//  22 41  Text    length byte, then up to 40 characters (Windows ANSI); the bytes behind the
//                 length are not defined
constexpr size_t kWaypointRecordSize = 63;
constexpr size_t kWaypointTextMax = 40;
using TWaypointRecord = std::array<uint8_t, kWaypointRecordSize>;

// Speed and XteMax belong to the leg that ends at this waypoint; the first waypoint's values are
// carried but never used.
struct TWaypoint {
    int32_t Lat = 0;                           // position value
    int32_t Lon = 0;                           // position value
    base::Real48 Speed;                        // planned speed of the leg, knots
    int32_t XteMax = 0;                        // cross-track limit of the leg, thousandths of a NM
    base::ShortString<kWaypointTextMax> Text;  // waypoint text, at most 40 characters

    // The record as it was read (zero for a waypoint placed on the chart): the reserved bytes, the
    // bytes of the text field behind its length, and the exact bytes of the speed. Encoding starts
    // from these bytes and writes over them only the fields that differ from what they hold, so a
    // record read and written again is the same 63 bytes.
    TWaypointRecord Kept{};

    navcore::TLatLon Position() const { return {Lat, Lon}; }
};

// The 63 bytes of w (see TWaypoint::Kept).
TWaypointRecord EncodeWaypoint(const TWaypoint& w);
// The waypoint of a record (63 bytes at rec). Any bytes decode; a text length above 40 is cut to
// 40 characters (a damaged record), which is then written back as 40.
TWaypoint DecodeWaypoint(const uint8_t* rec);

}  // namespace markers

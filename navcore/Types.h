// The value types that the navigation core, route control and both programs share.
#pragma once

#include <cstdint>

#include "base/DateTime.h"
#include "base/Real48.h"
#include "base/ShortString.h"

namespace navcore {

// Position value: signed thousandths of a minute of arc (60000 per degree), north and east
// positive. 1000 units of latitude are one nautical mile, so distances are held in the same unit,
// thousandths of a nautical mile.
using TPosition = int32_t;

constexpr int32_t kUnitsPerDegree = 60000;
constexpr int32_t kUnitsPerNM = 1000;  // thousandths of a nautical mile per nautical mile

// A position, latitude first.
struct TLatLon {
    int32_t Lat = 0;  // position value
    int32_t Lon = 0;  // position value
    friend bool operator==(const TLatLon&, const TLatLon&) = default;
};

// One coordinate packed: whole degrees, thousandths of a minute within the degree and a
// south/west flag. Whether it is a latitude or a longitude is not recorded.
struct TPackedCoord {
    uint8_t Deg = 0;    // whole degrees, 0 to 255
    uint16_t Thou = 0;  // thousandths of a minute within the degree (0 to 59999 from a position)
    uint8_t Neg = 0;    // any value other than 0: south or west
    friend bool operator==(const TPackedCoord&, const TPackedCoord&) = default;
};

// Result of BearingDistance.
struct TBearingDistance {
    base::Real48 Bearing;  // radians, clockwise from true north, in [0, 2*pi)
    int32_t Distance = 0;  // thousandths of a nautical mile
};

// One chart register entry.
struct TChartEntry {
    base::ShortString<40> Name;       // the chart's name, the key of its register line
    base::ShortString<127> FileName;  // bitmap file name, opened in ChartDir
    int32_t TLLat = 0;                // upper-left corner, position values
    int32_t TLLong = 0;
    int32_t BRLat = 0;  // lower-right corner, position values
    int32_t BRLong = 0;
    int32_t Scale = 0;  // scale denominator (50000 for 1:50000); 0: no chart chosen yet
    uint8_t Valid = 0;  // 1 after the entry was read or chosen
};

// The plotter's picture of its own boat: the navigational state, then the display state of the
// boat symbol.
struct TBoatData {
    int32_t Lat = 0;         // position value
    int32_t Lon = 0;         // position value
    base::Real48 Course;     // course over ground, radians clockwise from true north, as received
    base::Real48 Variation;  // magnetic variation, radians, east positive
    base::Real48 Speed;      // speed over ground, knots
    base::TDateTime FixTime = 0;  // UTC of the fix, or local time after a dead-reckoning step
    bool BoatPlaced = false;      // the boat has been placed on the shown chart
    bool RingsShown = false;      // heading line and rings are drawn at the moment
    int16_t PixPerNM = 0;         // pixels per nautical mile of the shown chart, never negative
    int16_t RingCount = 0;        // number of range rings
    int16_t ScreenX = 0;          // the boat's pixel on the chart image as shown
    int16_t ScreenY = 0;
    int16_t HeadX = 0;  // heading offsets, pixels
    int16_t HeadY = 0;
    int16_t DrawnX = 0;  // ScreenX, ScreenY, HeadX, HeadY when last drawn
    int16_t DrawnY = 0;
    int16_t DrawnHeadX = 0;
    int16_t DrawnHeadY = 0;
    uint16_t LastDrawTick = 0;  // tick mark of the last due redraw
    bool ForceRedraw = false;   // draw at the next display call regardless of the interval

    TLatLon Position() const { return {Lat, Lon}; }
};

}  // namespace navcore

// Georeference of the shown chart: a linear mapping, with no projection, between pixel points of
// the chart image as shown and position values. The upper-left corner of the image is pixel (0, 0).
#pragma once

#include <cstdint>

#include "navcore/Types.h"

namespace navcore {

// A pixel point relative to the upper-left corner of the shown image.
struct TPoint {
    int16_t X = 0;
    int16_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A pixel point beyond 16 bits: the end of a line to a point far off the chart.
struct TPointWide {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPointWide&, const TPointWide&) = default;
};

class TWorldConvert {
  public:
    // Registered corners of the loaded chart, position values. All zero until a chart is loaded.
    int32_t LatTop = 0;     // latitude of the upper edge
    int32_t LongLeft = 0;   // longitude of the left edge
    int32_t LatSpan = 0;    // lower-right minus upper-left latitude (negative with north up)
    int32_t LongSpan = 0;   // lower-right minus upper-left longitude
    int32_t LatBottom = 0;  // lower-right latitude; no conversion reads it
    int32_t LongRight = 0;  // lower-right longitude; no conversion reads it
    int16_t NormWidth = 0;  // bitmap size at 1:1, pixels
    int16_t NormHeight = 0;
    int16_t ViewWidth = 0;  // size at which the image is shown now, pixels
    int16_t ViewHeight = 0;

    // Pixel to position: pixel 0 is the left (upper) edge, pixel ViewWidth - 1 (ViewHeight - 1)
    // the right (lower) edge. Raise base::EZeroDivide when the view is 1 pixel wide (high).
    int32_t XToLon(int16_t x) const;
    int32_t YToLat(int16_t y) const;
    TLatLon PointToPos(TPoint p) const;

    // Position to pixel: the left (upper) edge is pixel 0, the right (lower) edge pixel ViewWidth
    // (ViewHeight). Pixels beyond 16 bits are held at -32768 or 32767, so a far point stays off
    // the image in its direction; 0 when no chart is loaded (a span of 0) or the value is not a
    // number. Never raise.
    int16_t LonToX(double lon) const;
    int16_t LatToY(double lat) const;
    TPoint PosToPoint(TLatLon pos) const;
    // PosToPoint without the 16-bit hold (within +-2^24): the ends of lines (trace, legs) to
    // points far off the chart keep their true direction and are clipped by the painter.
    TPointWide PosToPointWide(TLatLon pos) const;

    // Pixels of a distance in latitude (thousandths of a nautical mile), negative with north up
    // for a positive distance; held within 16 bits like the pixels above. Raises
    // base::EDivByZero when LatSpan is 0.
    int16_t LatDistToPixels(int32_t dist) const;
};

}  // namespace navcore

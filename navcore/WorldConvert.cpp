#include "navcore/WorldConvert.h"

#include <algorithm>
#include <cmath>

#include "base/Exceptions.h"
#include "base/Rounding.h"

namespace navcore {

namespace {

// origin + (span * pixel + size div 2) / (size - 1), in extended precision.
int32_t PixelToPosition(int32_t origin, int32_t span, int16_t pixel, int16_t size) {
    const int32_t divisor = int32_t{size} - 1;
    if (divisor == 0) throw base::EZeroDivide();
    const long double num = static_cast<long double>(span) * pixel + base::Div(size, 2);
    return base::Round(origin + num / divisor);
}

// (span div 2 + (pos - origin) * size) / span, rounded and held within 16 bits.
int16_t PositionToPixel(long double pos, int32_t origin, int32_t span, int16_t size) {
    if (span == 0) return 0;
    const long double q = (base::Div(span, 2) + (pos - origin) * size) / span;
    if (std::isnan(q)) return 0;
    // Anything beyond 65536 saturates alike; clamping first keeps the rounding in range.
    return base::Saturate16(base::Round(std::clamp(q, -65536.0L, 65536.0L)));
}

// The same rounding without the 16-bit hold: for the ends of lines that the painter clips. Held
// within +-2^24 so that the painter's arithmetic cannot overflow.
int32_t PositionToPixelWide(long double pos, int32_t origin, int32_t span, int16_t size) {
    if (span == 0) return 0;
    const long double q = (base::Div(span, 2) + (pos - origin) * size) / span;
    if (std::isnan(q)) return 0;
    return base::Round(std::clamp(q, -16777216.0L, 16777216.0L));
}

}  // namespace

TPointWide TWorldConvert::PosToPointWide(TLatLon pos) const {
    return {PositionToPixelWide(pos.Lon, LongLeft, LongSpan, ViewWidth),
            PositionToPixelWide(pos.Lat, LatTop, LatSpan, ViewHeight)};
}

int32_t TWorldConvert::XToLon(int16_t x) const {
    return PixelToPosition(LongLeft, LongSpan, x, ViewWidth);
}

int32_t TWorldConvert::YToLat(int16_t y) const {
    return PixelToPosition(LatTop, LatSpan, y, ViewHeight);
}

TLatLon TWorldConvert::PointToPos(TPoint p) const {
    return {YToLat(p.Y), XToLon(p.X)};
}

int16_t TWorldConvert::LonToX(double lon) const {
    return PositionToPixel(lon, LongLeft, LongSpan, ViewWidth);
}

int16_t TWorldConvert::LatToY(double lat) const {
    return PositionToPixel(lat, LatTop, LatSpan, ViewHeight);
}

TPoint TWorldConvert::PosToPoint(TLatLon pos) const {
    return {LonToX(static_cast<double>(pos.Lon)), LatToY(static_cast<double>(pos.Lat))};
}

int16_t TWorldConvert::LatDistToPixels(int32_t dist) const {
    if (LatSpan == 0) throw base::EDivByZero();
    // 64 bits, so that a large distance does not wrap before it is held within 16 bits.
    const int64_t num = int64_t{base::Div(LatSpan, 2)} + int64_t{ViewHeight} * dist;
    return base::Saturate16(num / LatSpan);
}

}  // namespace navcore

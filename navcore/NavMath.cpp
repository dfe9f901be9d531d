#include "navcore/NavMath.h"

#include <cmath>

#include "base/Exceptions.h"
#include "base/Rounding.h"

namespace navcore {

namespace {

constexpr long double kUnitsPer90Deg = 5400000.0L;

// a + b, raising like the rounding does when the sum leaves 32 bits.
int32_t CheckedAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    if (sum < INT32_MIN || sum > INT32_MAX) throw base::EInvalidOp();
    return static_cast<int32_t>(sum);
}

// Beyond this magnitude the angle is first brought down by a remainder: stepping by 2*pi from
// there would take too long, and from about 1e13 on a step no longer changes the 6-byte value.
constexpr long double kStepLimit = kTwoPi * 65536.0L;

}  // namespace

long double LatToRad(int32_t lat) {
    return base::AsReal48(lat / kUnitsPer90Deg * kHalfPi);
}

TBearingDistance BearingDistance(TLatLon a, TLatLon b) {
    // Differences as 32-bit integers (they wrap only far outside the range of positions).
    const int32_t dLat = static_cast<int32_t>(int64_t{b.Lat} - a.Lat);
    const int32_t dLon = static_cast<int32_t>(int64_t{b.Lon} - a.Lon);
    const long double c = std::cos(LatToRad(b.Lat));  // cosine of the destination's latitude
    TBearingDistance r;
    if (dLat == 0) {
        const int32_t dep = base::Round(c * dLon);
        if (dLon > 0) {
            r.Distance = dep;
            r.Bearing = kHalfPi;
        } else {
            r.Distance = static_cast<int32_t>(0u - static_cast<uint32_t>(dep));
            r.Bearing = kHalfPi * 3;
        }
        return r;
    }
    const long double c48 = base::AsReal48(c);
    const long double x = base::AsReal48(c48 * dLon);  // departure, thousandths of a nautical mile
    const long double y = dLat;
    try {
        r.Distance = base::Round(std::sqrt(x * x + y * y));
    } catch (const base::EArithError&) {
        r.Distance = INT32_MAX;
    }
    const long double bearing = std::atan(c48 * dLon / dLat);
    if (dLat < 0) {
        r.Bearing = bearing + kPi;
    } else if (dLon < 0) {
        r.Bearing = bearing + kTwoPi;
    } else {
        r.Bearing = bearing;
    }
    return r;
}

bool IsNearer(TLatLon p, TLatLon q, TLatLon r) {
    return BearingDistance(p, q).Distance < BearingDistance(p, r).Distance;
}

TLatLon DeadReckon(TLatLon start, long double courseRad, int32_t distThou) {
    TLatLon r;
    r.Lat = CheckedAdd(start.Lat, base::Round(std::cos(courseRad) * distThou));
    // The departure stretched by the cosine of the start latitude.
    r.Lon = CheckedAdd(start.Lon,
                       base::Round(distThou * std::sin(courseRad) / std::cos(LatToRad(start.Lat))));
    return r;
}

int32_t RunDistance(long double speedKnots, int32_t seconds) {
    return base::Round(speedKnots * seconds * 1000.0L / 3600.0L);
}

void NormalizeAngle(base::Real48& a) {
    if (a > kStepLimit || a < -kStepLimit) a = std::fmod(a.Value(), kTwoPi);
    while (a > kTwoPi)
        a = a - kTwoPi;
    while (a < 0)
        a = a + kTwoPi;
}

long double RadToDeg(long double rad) {
    return base::AsReal48(rad * 180.0L / kPi);
}

long double DegToRad(long double deg) {
    return base::AsReal48(deg * kPi / 180.0L);
}

long double ThousandthsToReal(int32_t n) {
    return base::AsReal48(n / 1000.0L);
}

}  // namespace navcore

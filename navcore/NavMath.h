// Navigation arithmetic on the chart's grid of minutes: bearing and distance, dead reckoning,
// distance run, angle units. A plane approximation: a difference of longitude is shortened by the
// cosine of a latitude.
#pragma once

#include <cstdint>

#include "base/Real48.h"
#include "navcore/Types.h"

namespace navcore {

// pi, pi/2 and 2*pi in extended precision.
constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kHalfPi = kPi / 2;
constexpr long double kTwoPi = kPi * 2;

// The real results below are given as a 6-byte real holds them (base::AsReal48).

// Radians of a latitude position value.
long double LatToRad(int32_t lat);
// Bearing (radians, clockwise from true north, [0, 2*pi)) and distance (thousandths of a nautical
// mile) from a to b; the distance is INT32_MAX when it leaves 32 bits.
TBearingDistance BearingDistance(TLatLon a, TLatLon b);
// True when q is strictly nearer to p than r is.
bool IsNearer(TLatLon p, TLatLon q, TLatLon r);
// The position reached from start along courseRad (radians, clockwise from true north) after
// distThou thousandths of a nautical mile. Raises base::EInvalidOp when a result leaves 32 bits.
TLatLon DeadReckon(TLatLon start, long double courseRad, int32_t distThou);
// Thousandths of a nautical mile run at speedKnots in seconds, rounded half to even. Raises
// base::EInvalidOp when the result leaves 32 bits.
int32_t RunDistance(long double speedKnots, int32_t seconds);
// Brings a into [0, 2*pi] by steps of 2*pi; exactly 2*pi stays 2*pi. Huge angles are first
// reduced by a remainder so that the steps stay few.
void NormalizeAngle(base::Real48& a);
long double RadToDeg(long double rad);
long double DegToRad(long double deg);
long double ThousandthsToReal(int32_t n);

}  // namespace navcore

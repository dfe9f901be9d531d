/*
 * Reduces real and integer arithmetic to int32_t results, throwing where the result would not fit
 * or the divisor is zero.
 */
#include "base/Rounding.h"

#include <cmath>
#include <limits>

#include "base/Exceptions.h"

namespace base {

namespace {
int32_t CheckedInt32(long double r) {
    // The negated form also catches a non-number, and the test must precede the cast, which is
    // undefined outside the range.
    if (!(r >= -2147483648.0L && r <= 2147483647.0L)) throw EInvalidOp();
    return static_cast<int32_t>(r);
}
}  // namespace

int32_t Round(long double x) {
    if (std::isnan(x)) throw EInvalidOp();
    // Half to even, independent of the current rounding mode.
    long double f = std::floor(x);
    const long double diff = x - f;
    // On a tie, an odd floor moves up: 2.5 stays 2, 3.5 becomes 4 and -2.5, with floor -3, becomes
    // -2.
    if (diff > 0.5L || (diff == 0.5L && std::fmod(f, 2.0L) != 0)) f += 1;
    return CheckedInt32(f);
}

int32_t Trunc(long double x) {
    if (std::isnan(x)) throw EInvalidOp();
    return CheckedInt32(std::trunc(x));
}

int32_t Div(int32_t a, int32_t b) {
    if (b == 0) throw EDivByZero();
    if (a == std::numeric_limits<int32_t>::min() && b == -1) throw EIntOverflow();
    return a / b;
}

int32_t Mod(int32_t a, int32_t b) {
    if (b == 0) throw EDivByZero();
    // The remainder is 0 for any a, and returning early avoids INT32_MIN % -1, which is undefined.
    if (b == -1) return 0;
    return a % b;
}

}  // namespace base

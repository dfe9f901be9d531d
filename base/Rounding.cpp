#include "base/Rounding.h"

#include <cmath>
#include <limits>

#include "base/Exceptions.h"

namespace base {

namespace {

// The integral value r as an int32_t; EInvalidOp when it does not fit. Converted through double
// (exact for these values) so that no change of the x87 control word is needed.
int32_t CheckedInt32(long double r) {
    if (!(r >= -2147483648.0L && r <= 2147483647.0L)) throw EInvalidOp();
    return static_cast<int32_t>(static_cast<double>(r));
}

// The largest integer not above x. The library's floor switches the x87 rounding mode twice per
// call, which costs more than the rest of a position conversion; adding and taking away
// 1.5 * 2^63 leaves an integer next to x in any rounding mode, and one comparison picks the lower.
long double Floor(long double x) {
    constexpr long double kShift = 0x1.8p63L;
    if (!(x > -0x1p62L && x < 0x1p62L)) return std::floor(x);
    long double r = (x + kShift) - kShift;
    if (r > x) r -= 1;
    return r;
}

}  // namespace

int32_t Round(long double x) {
    if (std::isnan(x)) throw EInvalidOp();
    // Half to even, independent of the current rounding mode.
    long double f = Floor(x);
    const long double diff = x - f;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(f, 2.0L) != 0)) f += 1;
    return CheckedInt32(f);
}

int32_t Trunc(long double x) {
    if (std::isnan(x)) throw EInvalidOp();
    return CheckedInt32(x < 0 ? -Floor(-x) : Floor(x));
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

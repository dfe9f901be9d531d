// Integer results of real arithmetic, as the old run time gave them.
#pragma once

#include <cstdint>

namespace base {

// x rounded to the nearest integer, an exact half to the even neighbour. Raises EInvalidOp when
// the result leaves the signed 32-bit range or x is not a number.
int32_t Round(long double x);

// x with its fraction dropped (toward zero). Raises EInvalidOp outside the signed 32-bit range.
int32_t Trunc(long double x);

// Integer division dropping the fraction (toward zero), and its remainder (sign of a).
// Raise EDivByZero for b = 0 and EIntOverflow for INT32_MIN div -1.
int32_t Div(int32_t a, int32_t b);
int32_t Mod(int32_t a, int32_t b);

// The low 16 bits of v as a signed or unsigned 16-bit value: what a 16-bit variable keeps.
constexpr int16_t Low16(int64_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}
constexpr uint16_t ULow16(int64_t v) {
    return static_cast<uint16_t>(v);
}

// v limited to the signed 16-bit range.
constexpr int16_t Saturate16(int64_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

}  // namespace base

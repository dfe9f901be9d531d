/*
 * Packs numbers into a 6-byte floating-point layout and unpacks them. Rounding and range checks
 * happen once, in the constructor, so value_ holds only numbers the layout can express, and
 * ToBytes and FromBytes convert without further loss.
 */
#include "base/Real48.h"

#include <cmath>

#include "base/Exceptions.h"

namespace base {

namespace {
constexpr int kBias = 129;
constexpr int kFracBits = 39;  // stored bits; the leading 1 is implied
}  // namespace

Real48::Real48(long double v) {
    if (std::isnan(v)) throw EInvalidOp();
    if (std::isinf(v)) throw EOverflow();
    // value_ keeps its initial 0.0, so a negative zero loses its sign.
    if (v == 0) return;
    const bool neg = v < 0;
    int e = 0;
    long double m = std::frexp(std::fabs(v), &e);  // |v| = m * 2^e, m in [0.5, 1)
    // 40 significant bits; long double holds 64, so the addition of a half is exact.
    long double sig = std::floor(std::ldexp(m, kFracBits + 1) + 0.5L);
    // Rounding can carry a significand of all ones up to 2^40, one bit too many; halving it and
    // raising the exponent keeps the same value.
    if (sig >= std::ldexp(1.0L, kFracBits + 1)) {
        sig = std::ldexp(sig, -1);
        ++e;
    }
    // Value = 1.f * 2^(e-1); exponent byte = e - 1 + bias.
    const int expByte = e - 1 + kBias;
    // The test follows the rounding because the carry above can push the exponent past 255. For
    // 1.0, frexp gives 0.5 and e = 1, so the byte is 129.
    if (expByte > 255) throw EOverflow();
    if (expByte < 1) return;  // underflow gives zero
    value_ = static_cast<double>(std::ldexp(neg ? -sig : sig, e - (kFracBits + 1)));
}

Real48::Bytes Real48::ToBytes() const {
    Bytes b{};
    if (value_ == 0.0) return b;
    int e = 0;
    const double m = std::frexp(std::fabs(value_), &e);
    const uint64_t sig = static_cast<uint64_t>(std::ldexp(m, kFracBits + 1));  // exact
    // The mask drops the implied leading 1, which leaves bit 39 clear; that bit is the top of byte
    // 5, where the sign goes. So -1.0 becomes 81 00 00 00 00 80 in hexadecimal.
    const uint64_t frac = sig & ((uint64_t{1} << kFracBits) - 1);
    b[0] = static_cast<uint8_t>(e - 1 + kBias);
    for (int i = 0; i < 5; ++i)
        b[1 + i] = static_cast<uint8_t>(frac >> (8 * i));
    if (value_ < 0) b[5] |= 0x80;
    return b;
}

Real48 Real48::FromBytes(const Bytes& b) {
    return FromBytes(b.data());
}

Real48 Real48::FromBytes(const uint8_t* b) {
    Real48 r;
    if (b[0] == 0) return r;
    uint64_t frac = 0;
    for (int i = 0; i < 5; ++i)
        frac |= uint64_t{b[1 + i]} << (8 * i);
    const bool neg = (frac >> kFracBits) & 1;
    frac &= (uint64_t{1} << kFracBits) - 1;
    const uint64_t sig = frac | (uint64_t{1} << kFracBits);
    // sig is the significand scaled by 2^39, so the exponent takes off kFracBits as well as the
    // bias. A 40-bit integer fits a double exactly.
    const double mag = std::ldexp(static_cast<double>(sig), int{b[0]} - kBias - kFracBits);
    r.value_ = neg ? -mag : mag;
    return r;
}

void Real48::WriteTo(uint8_t* out) const {
    const Bytes b = ToBytes();
    for (int i = 0; i < 6; ++i)
        out[i] = b[i];
}

long double Real48::Max() {
    // All 40 significand bits set, with the largest exponent byte, 255.
    return std::ldexp(static_cast<long double>((uint64_t{1} << (kFracBits + 1)) - 1),
                      255 - kBias - kFracBits);
}

long double Real48::MinPositive() {
    // Exponent byte 1 with an empty fraction, since byte 0 is reserved for zero.
    return std::ldexp(1.0L, 1 - kBias);
}

}  // namespace base

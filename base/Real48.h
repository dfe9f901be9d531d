// The 6-byte real of the old run time: the format of every real held in records and files.
//
// Byte 0 is the exponent with bias 129 (0 means the value zero); bytes 1 to 5 hold the mantissa
// from the least to the most significant byte with the leading 1 implied, and the top bit of byte 5
// is the sign. The significand thus has 40 bits. A value stored into a Real48 is rounded to that
// significand, to the nearest with halves away from zero.
#pragma once

#include <array>
#include <cstdint>

namespace base {

class Real48 {
  public:
    using Bytes = std::array<uint8_t, 6>;

    Real48() = default;
    // Rounds v to 40 bits of significand. Raises EOverflow beyond the format's range (about
    // 1.7e38); magnitudes below its smallest value (about 2.9e-39) become zero.
    Real48(long double v);  // NOLINT: implicit, as the old run time converted on assignment
    Real48& operator=(long double v) { return *this = Real48(v); }

    // The exact value held, widened.
    operator long double() const { return value_; }
    long double Value() const { return value_; }

    Bytes ToBytes() const;
    // Any 6 bytes decode; an exponent byte of 0 gives zero whatever the other bytes hold.
    static Real48 FromBytes(const Bytes& b);
    static Real48 FromBytes(const uint8_t* b);
    void WriteTo(uint8_t* out) const;

    // Largest and smallest positive values of the format.
    static long double Max();
    static long double MinPositive();

  private:
    double value_ = 0.0;  // always exactly representable in the 6-byte format
};

// v rounded to the 6-byte real and widened again: what a 6-byte real variable holds after v is
// stored into it.
inline long double AsReal48(long double v) {
    return Real48(v).Value();
}

}  // namespace base

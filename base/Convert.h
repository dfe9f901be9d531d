// Conversions between texts and numbers, as the old run time made them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// The run time's text-to-integer conversion: leading blanks skipped, an optional sign, then
// decimal digits, or hexadecimal digits behind "$" (up to 8 of them, taken as the 32-bit pattern).
// Nothing may follow. Raises EConvertError "'<s>' is not a valid integer value" for any other
// text, an empty one, or a decimal value outside the signed 32-bit range.
int32_t StrToInt(std::string_view s);

// As StrToInt, without raising: false when the text does not convert whole.
bool TryStrToInt(std::string_view s, int32_t& value);

// The message of the conversion error for the text s.
std::string InvalidIntegerMessage(std::string_view s);

// The run time's text-to-real conversion: leading blanks skipped, an optional sign, digits with an
// optional point and fraction, an optional exponent ("E" or "e", optional sign, digits). At least
// one digit before the exponent. Nothing may follow. False for any other text.
bool TryTextToReal(std::string_view s, long double& value);

// The decimal text of n with a minus sign when negative.
std::string IntToStr(int64_t n);

// n in upper-case hexadecimal, zero-padded to at least `digits` characters.
std::string IntToHex(uint32_t n, int digits);

// Integer text of n in width w: right-aligned with blanks to at least w characters.
std::string IntText(int64_t n, int width);

// Fixed-point text of x in width w with d decimals: rounded to d decimals, right-aligned with
// blanks to at least w characters, a minus sign in front when negative.
std::string FixedText(long double x, int width, int decimals);

}  // namespace base

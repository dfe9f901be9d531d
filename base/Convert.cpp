/*
 * Parses texts into numbers and formats numbers as texts. Each parser skips leading blanks and
 * must then consume the text to its last character. The Try functions return false on failure and
 * leave the output untouched; StrToInt wraps TryStrToInt and throws with the text quoted. The
 * formatters keep no state, and a width too small for the number widens the result instead of
 * cutting it.
 */
#include "base/Convert.h"

#include <cmath>
#include <cstdio>

#include "base/Exceptions.h"

namespace base {

std::string InvalidIntegerMessage(std::string_view s) {
    std::string m;
    m.reserve(s.size() + 32);
    m += '\'';
    m += s;
    m += "' is not a valid integer value";
    return m;
}

bool TryStrToInt(std::string_view s, int32_t& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    if (i < s.size() && s[i] == '$') {
        ++i;
        // More than 8 digits are refused by length, leading zeros included, so v cannot overflow
        // 32 bits below.
        if (i == s.size() || s.size() - i > 8) return false;
        uint32_t v = 0;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        // Negation is modulo 2^32: "-$1" gives $FFFFFFFF, which is stored as -1, just as an
        // unsigned "$FFFFFFFF" is.
        if (neg) v = 0u - v;
        value = static_cast<int32_t>(v);
        return true;
    }
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // The bound is one above the largest int32_t so that "-2147483648" still passes; testing
        // after each digit keeps v from overflowing on long texts.
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > 2147483647LL) return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(std::string_view s) {
    int32_t v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError(InvalidIntegerMessage(s));
    return v;
}

bool TryTextToReal(std::string_view s, long double& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    const std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass but "." does not.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        int expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != s.size()) return false;
    const std::string text(s.substr(start));
    char* end = nullptr;
    const long double v = std::strtold(text.c_str(), &end);
    // The scan above already settled the syntax, so words such as "inf" never reach strtold; an
    // exponent too large, as in "1e99999", comes back infinite and is refused here.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string IntToStr(int64_t n) {
    return std::to_string(n);
}

std::string IntToHex(uint32_t n, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, n);
    return buf;
}

std::string IntText(int64_t n, int width) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < width) s = std::string(width - s.size(), ' ') + s;
    return s;
}

std::string FixedText(long double x, int width, int decimals) {
    char buf[128];
    // Infinities and non-numbers appear as a plain 0 without decimals, padded to the same width.
    if (!std::isfinite(x)) return IntText(0, width);
    if (std::fabs(x) >= 1e60L) {  // far beyond any value the system shows; keep the text bounded
        x = std::copysign(1e60L, x);
    }
    std::snprintf(buf, sizeof buf, "%*.*Lf", width, decimals, x);
    return buf;
}

}  // namespace base

// Short strings of the old run time: a text of at most N bytes that is cut to N on every
// assignment. Texts are bytes in the Windows ANSI code page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

template <std::size_t N>
class ShortString {
    static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

  public:
    static constexpr std::size_t kMax = N;

    ShortString() = default;
    ShortString(std::string_view s) : s_(s.substr(0, N)) {}  // NOLINT: cuts like an assignment
    ShortString(const char* s) : ShortString(std::string_view(s)) {}         // NOLINT
    ShortString(const std::string& s) : ShortString(std::string_view(s)) {}  // NOLINT

    template <std::size_t M>
    ShortString(const ShortString<M>& o) : ShortString(o.str()) {}  // NOLINT

    ShortString& operator=(std::string_view s) {
        s_.assign(s.substr(0, N));
        return *this;
    }
    ShortString& operator=(const std::string& s) { return *this = std::string_view(s); }
    ShortString& operator=(const char* s) { return *this = std::string_view(s); }
    ShortString& operator+=(std::string_view s) {
        s_.append(s.substr(0, N - s_.size()));
        return *this;
    }

    const std::string& str() const { return s_; }
    operator const std::string&() const { return s_; }  // NOLINT
    operator std::string_view() const { return s_; }    // NOLINT
    const char* c_str() const { return s_.c_str(); }
    std::size_t size() const { return s_.size(); }
    std::size_t length() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    char operator[](std::size_t i) const { return s_[i]; }

  private:
    std::string s_;
};

template <std::size_t A, std::size_t B>
bool operator==(const ShortString<A>& a, const ShortString<B>& b) {
    return a.str() == b.str();
}
template <std::size_t N>
bool operator==(const ShortString<N>& a, std::string_view b) {
    return a.str() == b;
}
template <std::size_t A, std::size_t B>
std::string operator+(const ShortString<A>& a, const ShortString<B>& b) {
    return a.str() + b.str();
}
template <std::size_t N>
std::string operator+(const ShortString<N>& a, std::string_view b) {
    return a.str() + std::string(b);
}
template <std::size_t N>
std::string operator+(std::string_view a, const ShortString<N>& b) {
    return std::string(a) + b.str();
}

}  // namespace base

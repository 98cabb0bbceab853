#pragma once
// extended: the 64-bit-significand type in which the program forms its intermediate
// results, computed in software so that every CPU and compiler gives the same bits.
//
// Values are those of the x87 80-bit format (sign, 15-bit exponent with bias 16383,
// 64-bit significand with an explicit integer bit), and every operation gives what an x87
// gives with 64-bit precision control and round-to-nearest-even: one rounding of the exact
// result, signed zeros, infinities, NaN, gradual underflow to subnormals and overflow to
// infinity. NaN payloads are not kept: every NaN result is the same quiet NaN.
//
// cos and sin are correctly rounded for |x| <= 1, the only arguments the program gives
// them. Outside that range they assert in debug builds and return NaN otherwise, so an
// unsupported argument never gives a plausible but wrong value. cosSin gives both at once,
// for the price of about one.
#include <cstdint>
// Before the functions below take the C library's names: declared after them, the double
// fabs and sqrt are no longer the compiler's built-ins, and become calls into the library.
#include <cmath>
#include <stdexcept>

// Thrown by cos, sin and cosSin for an argument whose result they cannot round with
// certainty, which no argument is known to be: the program ends with the message rather
// than draw a point it cannot vouch for. It knows nothing of how the program ends.
class UndecidableRounding : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class extended {
public:
    extended() = default;  // +0
    extended(float v);
    extended(double v);
    extended(int v) : extended(static_cast<long long>(v)) {}
    extended(long v) : extended(static_cast<long long>(v)) {}
    extended(long long v);
    extended(unsigned v) : extended(static_cast<unsigned long long>(v)) {}
    extended(unsigned long v) : extended(static_cast<unsigned long long>(v)) {}
    extended(unsigned long long v);

    // Rounded once, halves to even, as an x87 store does; overflow gives infinity.
    explicit operator double() const;
    explicit operator float() const;

    // The x87 80-bit layout: sign in bit 15 of signExponent, biased exponent below it.
    // Any bit pattern is accepted: pseudo-denormals (exponent 0, integer bit set) count as
    // the same value with exponent 1; unnormals, pseudo-infinities and pseudo-NaNs (integer
    // bit clear with a nonzero exponent) count as NaN, as a modern x87 treats them.
    static extended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
        extended v;
        v.signExponent_ = signExponent;
        v.significand_ = significand;
        return v;
    }
    std::uint16_t signExponent() const { return signExponent_; }
    std::uint64_t significand() const { return significand_; }

    extended operator-() const;
    friend extended operator+(extended a, extended b);
    friend extended operator-(extended a, extended b);
    friend extended operator*(extended a, extended b);
    friend extended operator/(extended a, extended b);
    extended& operator+=(extended b) { return *this = *this + b; }
    extended& operator-=(extended b) { return *this = *this - b; }
    extended& operator*=(extended b) { return *this = *this * b; }
    extended& operator/=(extended b) { return *this = *this / b; }

    // IEEE comparisons: -0 == +0, and NaN is unordered (only != is true).
    friend bool operator==(extended a, extended b);
    friend bool operator!=(extended a, extended b);
    friend bool operator<(extended a, extended b);
    friend bool operator<=(extended a, extended b);
    friend bool operator>(extended a, extended b);
    friend bool operator>=(extended a, extended b);

    // As C's functions of the same names on the extended value; rint rounds halves to even.
    friend extended fabs(extended v);
    friend extended floor(extended v);
    friend extended trunc(extended v);
    friend extended rint(extended v);
    friend extended sqrt(extended v);  // correctly rounded; sqrt(-0) is -0, below zero NaN
    friend extended cos(extended v);   // correctly rounded for |v| <= 1, see above
    friend extended sin(extended v);   // correctly rounded for |v| <= 1, see above

    friend void cosSin(extended v, extended& cosine, extended& sine);

    friend bool isnan(extended v);
    friend bool isinf(extended v);
    friend bool signbit(extended v) { return (v.signExponent_ & 0x8000) != 0; }

private:
    std::uint16_t signExponent_ = 0;
    std::uint64_t significand_ = 0;
};

#pragma once
// Pieces shared by the files that implement extended: 128-bit unsigned arithmetic that
// needs no compiler extension (unsigned __int128 is used where it exists, for speed), the
// unpacked form of a value, and the one rounding step every operation ends with.
#include "numbers/extended.h"

#include <bit>
#include <cstdint>
#include <optional>

namespace extended_detail {

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 NativeU128;
#endif

struct U128 {
    std::uint64_t hi = 0, lo = 0;
};

constexpr bool operator==(U128 a, U128 b) { return a.hi == b.hi && a.lo == b.lo; }
constexpr bool operator<(U128 a, U128 b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }
constexpr bool isZero(U128 a) { return (a.hi | a.lo) == 0; }

#ifdef __SIZEOF_INT128__
constexpr NativeU128 native(U128 a) { return (static_cast<NativeU128>(a.hi) << 64) | a.lo; }
constexpr U128 fromNative(NativeU128 a) { return {static_cast<std::uint64_t>(a >> 64), static_cast<std::uint64_t>(a)}; }
#endif

constexpr U128 operator+(U128 a, U128 b) {
#ifdef __SIZEOF_INT128__
    return fromNative(native(a) + native(b));
#else
    std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo), lo};
#endif
}

constexpr U128 operator-(U128 a, U128 b) {
#ifdef __SIZEOF_INT128__
    return fromNative(native(a) - native(b));
#else
    return {a.hi - b.hi - (a.lo < b.lo), a.lo - b.lo};
#endif
}

constexpr U128 mul64(std::uint64_t a, std::uint64_t b) {
#ifdef __SIZEOF_INT128__
    NativeU128 p = static_cast<NativeU128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    std::uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32, bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
    std::uint64_t lowLow = aLo * bLo, highLow = aHi * bLo, lowHigh = aLo * bHi;
    std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFFu) + (lowHigh & 0xFFFFFFFFu);
    return {aHi * bHi + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFFFFFFu)};
#endif
}

struct QuotientRemainder {
    std::uint64_t quotient, remainder;
};

// (hi·2^64 + lo) / divisor, which must fit in 64 bits: hi < divisor.
constexpr QuotientRemainder divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t divisor) {
#ifdef __SIZEOF_INT128__
    NativeU128 n = (static_cast<NativeU128>(hi) << 64) | lo;
    return {static_cast<std::uint64_t>(n / divisor), static_cast<std::uint64_t>(n % divisor)};
#else
    // Long division a bit at a time; `carry` is the bit shifted out of the remainder.
    std::uint64_t quotient = 0, remainder = hi;
    for (int i = 63; i >= 0; --i) {
        bool carry = (remainder >> 63) != 0;
        remainder = (remainder << 1) | ((lo >> i) & 1);
        quotient <<= 1;
        if (carry || remainder >= divisor) {
            remainder -= divisor;
            quotient |= 1;
        }
    }
    return {quotient, remainder};
#endif
}

constexpr int leadingZeros(U128 a) {
    return a.hi != 0 ? std::countl_zero(a.hi) : 64 + std::countl_zero(a.lo);
}

constexpr U128 shiftLeft(U128 a, int n) {  // 0 <= n < 128
    if (n == 0) return a;
    if (n >= 64) return {a.lo << (n - 64), 0};
    return {(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}

// Shifts right, ORing every bit shifted out into the lowest bit ("sticky"), so that a
// later rounding at a position at least two bits higher still sees the exact result's side.
constexpr U128 shiftRightJam(U128 a, int n) {
    if (n <= 0) return a;
    if (n < 64) {
        bool lost = (a.lo << (64 - n)) != 0;
        return {a.hi >> n, (a.hi << (64 - n)) | (a.lo >> n) | lost};
    }
    if (n == 64) return {0, a.hi | (a.lo != 0)};
    if (n < 128) {
        bool lost = (a.hi << (128 - n)) != 0 || a.lo != 0;
        return {0, (a.hi >> (n - 64)) | lost};
    }
    return {0, static_cast<std::uint64_t>(!isZero(a))};
}

constexpr int exponentBias = 16383;
constexpr int maxBiasedExponent = 0x7FFF;  // infinities and NaN
constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;

enum class Kind { zero, finite, infinity, nan };

// A finite nonzero value: significand · 2^(exponent - 63), with bit 63 of significand set.
struct Unpacked {
    bool negative;
    int exponent;
    std::uint64_t significand;
};

// The pieces every operation starts or ends with, defined here so that both files inline
// them. They and the hot functions read a value's two fields into plain integers once and
// pass no extended on by value: under AddressSanitizer each such copy is a guarded stack object.
inline constexpr std::uint16_t signBit = 0x8000;
inline constexpr std::uint64_t quietNaNSignificand = std::uint64_t{0xC} << 60;

inline bool isNegative(std::uint16_t signExponent) { return (signExponent & signBit) != 0; }
inline int biasedExponent(std::uint16_t signExponent) { return signExponent & maxBiasedExponent; }
inline std::uint16_t signField(bool negative) { return negative ? signBit : 0; }

inline extended nan() { return extended::fromBits(maxBiasedExponent, quietNaNSignificand); }

inline extended infinity(bool negative) {
    return extended::fromBits(signField(negative) | maxBiasedExponent, integerBit);
}

inline extended zero(bool negative) { return extended::fromBits(signField(negative), 0); }

inline Kind kindOf(extended v) {
    const int biased = biasedExponent(v.signExponent());
    const std::uint64_t significand = v.significand();
    if (biased == 0) return significand == 0 ? Kind::zero : Kind::finite;
    if ((significand & integerBit) == 0) return Kind::nan;  // unnormal or pseudo-NaN/inf
    if (biased == maxBiasedExponent) return significand == integerBit ? Kind::infinity : Kind::nan;
    return Kind::finite;
}

// v must be finite and nonzero.
inline Unpacked unpack(extended v) {
    const std::uint16_t signExponent = v.signExponent();
    const int biased = biasedExponent(signExponent);
    const std::uint64_t significand = v.significand();
    if (biased != 0) return {isNegative(signExponent), biased - exponentBias, significand};
    // Subnormal (or pseudo-denormal): the value of exponent 1 without the integer bit.
    int shift = std::countl_zero(significand);
    return {isNegative(signExponent), 1 - exponentBias - shift, significand << shift};
}

// Rounds m · 2^(exponent - 127) to extended, halves to even, with gradual underflow and
// overflow to infinity. m need not be normalized; bit 0 may be a sticky bit (see
// shiftRightJam). A zero m gives a zero of the given sign.
inline extended roundToExtended(bool negative, int exponent, U128 m) {
    if (isZero(m)) return zero(negative);
    int shift = leadingZeros(m);
    m = shiftLeft(m, shift);
    int biased = exponent - shift + exponentBias;
    if (biased >= maxBiasedExponent) return infinity(negative);
    if (biased < 1) {
        // Subnormal: the exponent stays at its least and the significand loses bits.
        m = shiftRightJam(m, 1 - biased);
        biased = 0;
    }
    std::uint64_t significand = m.hi;
    constexpr std::uint64_t half = integerBit;
    if (m.lo > half || (m.lo == half && (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) {  // carry out: the next power of two
            significand = integerBit;
            ++biased;
        }
    }
    // A subnormal that rounds up to the integer bit becomes the smallest normal.
    if (biased == 0 && (significand & integerBit) != 0) biased = 1;
    if (biased >= maxBiasedExponent) return infinity(negative);
    return extended::fromBits(signField(negative) | static_cast<std::uint16_t>(biased), significand);
}

// The square root of a finite positive u, correctly rounded: in doubles, for a u that is a
// double of moderate size, where that settles it (nullopt elsewhere); in whole numbers, for
// any u.
std::optional<extended> squareRootInDoubles(const Unpacked& u);
extended squareRootInIntegers(const Unpacked& u);

// Ziv's test for cos and sin: the roundings of both ends of value ± error, with value a
// fixed-point number of 127 fraction bits, at least 2^-7, and error below 2^56 of its units.
struct Bounds {
    extended low, high;
};
Bounds roundInterval(bool negative, U128 value, std::uint64_t error);

// cos and sin of a finite nonzero |x| <= 1 from the wider (256-bit) series alone, NaN if
// its error interval straddles a rounding boundary: lets the tests check the path that
// the 128-bit series hands over to only for the rarest arguments.
extended wideCos(extended x);
extended wideSin(extended x);

// The same from the 128-bit first pass alone (the knot table's from 2^-6 up), NaN where it
// hands over to the 256-bit series.
extended narrowCos(extended x);
extended narrowSin(extended x);

// cos r and sin r for 0 <= r <= 2^-7, given and given back with 127 fraction bits, as the
// knots' rests take them: within 2^34 + 2^15 and 2^26 + 1 of their last place.
struct ReducedCosSin {
    U128 cos, sin;
};
ReducedCosSin reducedCosSin(U128 r);

// What cos and sin do when not even the 256-bit series decides x's rounding: throw
// UndecidableRounding, naming the function and x.
[[noreturn]] void undecidable(const Unpacked& x, const char* name);

// cos and sin of the knot k/64 (k = 0 to 64) as the table holds them: 127 fraction bits.
struct KnotEntry {
    U128 cos, sin;
};
KnotEntry knotEntry(int k);

}  // namespace extended_detail

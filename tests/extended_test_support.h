#pragma once
// Shared by the extended tests: bit-level helpers, the random operands and the oracles
// (the x87 long double where it has a 64-bit significand, binary128 for cos and sin).
#include "numbers/extended.h"
#include "numbers/extended_internal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#if LDBL_MANT_DIG == 64
#define EXTENDED_TEST_X87 1
#endif
#if defined(__SIZEOF_FLOAT128__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define EXTENDED_TEST_QUADMATH 1
#include <quadmath.h>
#endif

inline extended bits(std::uint16_t signExponent, std::uint64_t significand) {
    return extended::fromBits(signExponent, significand);
}

inline constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;

// 2^k exactly (for k in the normal range).
inline extended pow2(int k) { return bits(static_cast<std::uint16_t>(16383 + k), integerBit); }

inline std::string describe(extended v) {
    char text[48];
    std::snprintf(text, sizeof text, "%04x:%016llx", v.signExponent(), static_cast<unsigned long long>(v.significand()));
    return text;
}

// Same bits, or both NaN (NaN payloads are not part of the contract).
inline ::testing::AssertionResult sameValue(extended actual, extended expected) {
    if (isnan(actual) && isnan(expected)) return ::testing::AssertionSuccess();
    if (actual.signExponent() == expected.signExponent() && actual.significand() == expected.significand())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << describe(actual) << ", expected " << describe(expected);
}

inline ::testing::AssertionResult sameDouble(double actual, double expected) {
    if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
    if (std::memcmp(&actual, &expected, sizeof actual) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << std::hexfloat << actual << ", expected " << expected;
}

inline ::testing::AssertionResult sameFloat(float actual, float expected) {
    if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
    if (std::memcmp(&actual, &expected, sizeof actual) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << std::hexfloat << actual << ", expected " << expected;
}

// Random operands: raw 80-bit patterns over the whole range, values near 1 such as the
// program forms (widened doubles and floats, amounts up to 10,000), subnormals, and
// significands with long runs of zeros or ones that make rounding ties and carries.
class ExtendedOperands {
public:
    explicit ExtendedOperands(std::uint64_t seed) : random_(seed) {}

    extended next() {
        std::uint64_t significand = random_() | integerBit;
        int exponent = 16383 + static_cast<int>(random_() % 60) - 45;
        switch (random_() % 8) {
        case 0:  // anywhere in the range, including infinities and NaN
            exponent = static_cast<int>(random_() % 32768);
            break;
        case 1:  // subnormal or zero
            exponent = 0;
            significand >>= random_() % 64;
            if (random_() % 16 == 0) significand = 0;
            break;
        case 2:  // a double as the program holds them
            significand &= ~std::uint64_t{0x7FF};
            break;
        case 3:  // a single-precision constant widened
            significand &= ~std::uint64_t{0xFFFFFFFFFF};
            break;
        case 4:  // trailing zeros or ones: ties and carries
            significand &= ~((std::uint64_t{1} << (random_() % 64)) - 1);
            if (random_() % 2 == 0) significand |= (std::uint64_t{1} << (random_() % 64)) - 1;
            break;
        case 5:  // near the overflow or underflow edge
            exponent = random_() % 2 == 0 ? 32766 - static_cast<int>(random_() % 70)
                                          : 1 + static_cast<int>(random_() % 70);
            break;
        default:
            break;
        }
        std::uint16_t sign = random_() % 2 == 0 ? 0 : 0x8000;
        return bits(static_cast<std::uint16_t>(sign | exponent), significand);
    }

    // |x| <= 1 with exponents down to 2^-70, and now and then tiny or exactly ±1.
    extended nextTrigArgument() {
        std::uint64_t significand = random_() | integerBit;
        int exponent = 16382 - static_cast<int>(random_() % 70);
        switch (random_() % 16) {
        case 0:
            exponent = 1 + static_cast<int>(random_() % 16300);
            break;
        case 1:
            exponent = 16383;
            significand = integerBit;
            break;
        case 2:  // a double, as the program passes them
            significand &= ~std::uint64_t{0x7FF};
            break;
        default:
            break;
        }
        std::uint16_t sign = random_() % 2 == 0 ? 0 : 0x8000;
        return bits(static_cast<std::uint16_t>(sign | exponent), significand);
    }

    // Mostly 2^-6 <= |x| <= 1, where cos and sin start from the nearest knot k/64: raw
    // significands, doubles, and values a few ulps from a knot or from a midpoint between two.
    extended nextKnotArgument() {
        std::uint16_t sign = random_() % 2 == 0 ? 0 : 0x8000;
        if (random_() % 4 == 0) {
            double knot = static_cast<double>(1 + random_() % 64) / 64;
            if (random_() % 2 == 0 && knot < 1) knot += 1.0 / 128;
            // Up to four ulps either way; below 1/64 that is the plain series' side.
            const extended ulp = pow2(static_cast<int>(extended(knot).signExponent()) - 16383 - 63);
            extended near = extended(knot) + extended(static_cast<int>(random_() % 9) - 4) * ulp;
            if (near > extended(1)) near = extended(1);
            return sign != 0 ? -near : near;
        }
        std::uint64_t significand = random_() | integerBit;
        if (random_() % 2 == 0) significand &= ~std::uint64_t{0x7FF};  // a double
        int exponent = 16382 - static_cast<int>(random_() % 6);
        return bits(static_cast<std::uint16_t>(sign | exponent), significand);
    }

    std::uint64_t raw() { return random_(); }

private:
    std::mt19937_64 random_;
};

#ifdef EXTENDED_TEST_X87
inline long double toX87(extended v) {
    unsigned char bytes[sizeof(long double)] = {};
    std::uint64_t significand = v.significand();
    std::uint16_t signExponent = v.signExponent();
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signExponent, 2);
    long double result;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

inline extended fromX87(long double v) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &v, sizeof v);
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&signExponent, bytes + 8, 2);
    return extended::fromBits(signExponent, significand);
}

// Every operation of a and b against the x87 itself: the arithmetic, sqrt and comparisons
// of the pair, the roundings to whole numbers and the conversions of a.
inline void expectSameAsX87(extended a, extended b) {
    long double x = toX87(a), y = toX87(b);
    EXPECT_TRUE(sameValue(a + b, fromX87(x + y))) << describe(a) << " + " << describe(b);
    EXPECT_TRUE(sameValue(a - b, fromX87(x - y))) << describe(a) << " - " << describe(b);
    EXPECT_TRUE(sameValue(a * b, fromX87(x * y))) << describe(a) << " * " << describe(b);
    EXPECT_TRUE(sameValue(a / b, fromX87(x / y))) << describe(a) << " / " << describe(b);
    EXPECT_TRUE(sameValue(sqrt(a), fromX87(std::sqrt(x)))) << "sqrt " << describe(a);
    EXPECT_EQ(a < b, x < y) << describe(a) << " < " << describe(b);
    EXPECT_EQ(a == b, x == y) << describe(a) << " == " << describe(b);
    EXPECT_TRUE(sameValue(floor(a), fromX87(std::floor(x)))) << "floor " << describe(a);
    EXPECT_TRUE(sameValue(trunc(a), fromX87(std::trunc(x)))) << "trunc " << describe(a);
    EXPECT_TRUE(sameValue(rint(a), fromX87(std::rint(x)))) << "rint " << describe(a);
    EXPECT_TRUE(sameDouble(static_cast<double>(a), static_cast<double>(x))) << "double " << describe(a);
    EXPECT_TRUE(sameFloat(static_cast<float>(a), static_cast<float>(x))) << "float " << describe(a);
}

// expectSameAsX87 on `pairs` random pairs from the seed, stopping at the first mismatch.
inline void expectRandomOperandsSameAsX87(std::uint64_t seed, int pairs) {
    ExtendedOperands operands(seed);
    for (int i = 0; i < pairs && !::testing::Test::HasFailure(); ++i) {
        extended a = operands.next(), b = operands.next();
        expectSameAsX87(a, b);
    }
}
#endif

#ifdef EXTENDED_TEST_QUADMATH
inline __float128 toBinary128(extended v) {
    if (isnan(v)) return nanq("");
    // Exact: 64 significant bits and the x87 exponent range fit in binary128.
    __float128 magnitude = ldexpq(static_cast<__float128>(v.significand()),
                                  (v.signExponent() & 0x7FFF) == 0 ? 1 - 16383 - 63
                                                                   : (v.signExponent() & 0x7FFF) - 16383 - 63);
    return signbit(v) ? -magnitude : magnitude;
}

// Rounds a finite normal binary128 to extended, halves to even. False when it lies too
// close to a midpoint to know which way the exact value it approximates rounds.
inline bool roundBinary128(__float128 value, extended& result) {
    int exponent;
    __float128 fraction = frexpq(fabsq(value), &exponent);  // [0.5, 1)
    __float128 scaled = ldexpq(fraction, 64);                 // [2^63, 2^64), 49 bits below 1
    __float128 whole = floorq(scaled);
    __float128 rest = scaled - whole;
    const __float128 half = 0.5, nearMidpoint = std::ldexp(1.0, -44);  // some binary128 ulps
    if (fabsq(rest - half) < nearMidpoint) return false;
    std::uint64_t significand = static_cast<std::uint64_t>(whole);
    if (rest > half && ++significand == 0) {
        significand = integerBit;
        ++exponent;
    }
    std::uint16_t sign = value < 0 ? 0x8000 : 0;
    result = extended::fromBits(static_cast<std::uint16_t>(sign | (16383 + exponent - 1)), significand);
    return true;
}

// cosSin of x against the 256-bit series and, where binary128 decides, against binary128;
// its results in c and s.
inline void expectCosSinAgreeWithOracles(extended x, extended& c, extended& s) {
    cosSin(x, c, s);
    EXPECT_TRUE(sameValue(c, extended_detail::wideCos(x))) << "cos " << describe(x);
    EXPECT_TRUE(sameValue(s, extended_detail::wideSin(x))) << "sin " << describe(x);
    extended expected;
    if (roundBinary128(cosq(toBinary128(x)), expected)) {
        EXPECT_TRUE(sameValue(c, expected)) << "cos " << describe(x);
    }
    if (roundBinary128(sinq(toBinary128(x)), expected)) {
        EXPECT_TRUE(sameValue(s, expected)) << "sin " << describe(x);
    }
}
#endif

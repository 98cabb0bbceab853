#include "numbers/extended.h"

#include "numbers/double_steps.h"
#include "numbers/extended_internal.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

// What the software arithmetic relies on: IEEE binary32 and binary64 as the float and
// double it converts to and from (read and written through their bits), two's complement
// 64-bit integers and 8-bit bytes.
static_assert(CHAR_BIT == 8);
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4 &&
              std::numeric_limits<float>::digits == 24);
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8 &&
              std::numeric_limits<double>::digits == 53);
static_assert(std::numeric_limits<std::uint64_t>::digits == 64);
static_assert(sizeof(long long) == 8 && sizeof(int) >= 4);

namespace extended_detail {

namespace {

// Rounds significand · 2^(exponent - 63) (bit 63 set) to a binary format with `precision`
// significand bits and least normal exponent minExponent, halves to even. Gives the
// magnitude bits (exponent field and fraction); the caller checks for overflow.
std::uint64_t roundToBinary(int exponent, std::uint64_t significand, int precision, int minExponent) {
    int dropped = 64 - precision;
    if (exponent < minExponent) dropped += minExponent - exponent;  // subnormal
    if (dropped > 64) return 0;  // below half the least subnormal
    std::uint64_t kept = dropped == 64 ? 0 : significand >> dropped;
    std::uint64_t rest = dropped == 64 ? significand : significand & ((std::uint64_t{1} << dropped) - 1);
    std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    // For a normal result, kept's leading (hidden) bit adds the last 1 to the exponent field,
    // and a carry out of the significand adds one more; a subnormal that rounds up to the
    // hidden bit becomes the least normal the same way.
    std::uint64_t field = exponent >= minExponent ? static_cast<std::uint64_t>(exponent - minExponent) : 0;
    return (field << (precision - 1)) + kept;
}

// std::bit_cast, which emscripten's libc++ lacks.
template <class To, class From>
To copyBits(From from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

template <class Float, class Bits>
Float toBinary(extended v) {
    constexpr int precision = std::numeric_limits<Float>::digits;
    constexpr int maxExponent = std::numeric_limits<Float>::max_exponent - 1;
    constexpr int minExponent = std::numeric_limits<Float>::min_exponent - 1;
    constexpr int width = sizeof(Bits) * 8;
    constexpr Bits infinityBits = static_cast<Bits>(((Bits{1} << (width - precision)) - 1) << (precision - 1));
    const Bits sign = static_cast<Bits>(isNegative(v.signExponent()) ? Bits{1} << (width - 1) : 0);
    switch (kindOf(v)) {
    case Kind::zero:
        return copyBits<Float>(sign);
    case Kind::infinity:
        return copyBits<Float>(static_cast<Bits>(sign | infinityBits));
    case Kind::nan:
        return std::numeric_limits<Float>::quiet_NaN();
    case Kind::finite:
        break;
    }
    Unpacked u = unpack(v);
    Bits magnitude = infinityBits;
    if (u.exponent <= maxExponent) {
        std::uint64_t rounded = roundToBinary(u.exponent, u.significand, precision, minExponent);
        if (rounded < infinityBits) magnitude = static_cast<Bits>(rounded);
    }
    return copyBits<Float>(static_cast<Bits>(sign | magnitude));
}

template <class Float, class Bits>
extended fromBinary(Float v) {
    constexpr int precision = std::numeric_limits<Float>::digits;
    constexpr int width = sizeof(Bits) * 8;
    constexpr int exponentMask = (1 << (width - precision)) - 1;
    constexpr int bias = std::numeric_limits<Float>::max_exponent - 1;
    const Bits bits = copyBits<Bits>(v);
    const bool negative = (bits >> (width - 1)) != 0;
    const int field = static_cast<int>(bits >> (precision - 1)) & exponentMask;
    const std::uint64_t fraction = bits & ((Bits{1} << (precision - 1)) - 1);
    if (field == exponentMask) return fraction == 0 ? infinity(negative) : nan();
    if (field == 0) {
        // Zero or subnormal: fraction · 2^(1 - bias - (precision - 1)), exact in extended.
        return roundToExtended(negative, 1 - bias - (precision - 1) + 63, U128{fraction, 0});
    }
    std::uint64_t significand = (fraction | (std::uint64_t{1} << (precision - 1))) << (64 - precision);
    return extended::fromBits(signField(negative) | static_cast<std::uint16_t>(field - bias + exponentBias),
                              significand);
}

extended fromMagnitude(bool negative, std::uint64_t magnitude) {
    return roundToExtended(negative, 127, U128{0, magnitude});  // exact: at most 64 bits
}

}  // namespace
}  // namespace extended_detail

using namespace extended_detail;

extended::extended(float v) : extended(fromBinary<float, std::uint32_t>(v)) {}
extended::extended(double v) : extended(fromBinary<double, std::uint64_t>(v)) {}

extended::extended(long long v)
    : extended(fromMagnitude(v < 0, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v))) {}

extended::extended(unsigned long long v) : extended(fromMagnitude(false, v)) {}

extended::operator double() const { return toBinary<double, std::uint64_t>(*this); }
extended::operator float() const { return toBinary<float, std::uint32_t>(*this); }

extended extended::operator-() const { return fromBits(signExponent_ ^ signBit, significand_); }

bool isnan(extended v) { return kindOf(v) == Kind::nan; }
bool isinf(extended v) { return kindOf(v) == Kind::infinity; }

namespace {

// A pseudo-denormal as the x87 writes it back: the same value with exponent 1.
extended canonical(extended v) {
    if ((v.signExponent() & maxBiasedExponent) == 0 && (v.significand() & integerBit) != 0)
        return extended::fromBits(v.signExponent() | 1, v.significand());
    return v;
}

}  // namespace

extended operator+(extended a, extended b) {
    Kind kindA = kindOf(a), kindB = kindOf(b);
    if (kindA == Kind::nan || kindB == Kind::nan) return nan();
    if (kindA == Kind::infinity) return kindB == Kind::infinity && signbit(a) != signbit(b) ? nan() : a;
    if (kindB == Kind::infinity) return b;
    if (kindA == Kind::zero) return kindB == Kind::zero ? zero(signbit(a) && signbit(b)) : canonical(b);
    if (kindB == Kind::zero) return canonical(a);

    const Unpacked ua = unpack(a), ub = unpack(b);
    const bool aSmaller = ua.exponent < ub.exponent || (ua.exponent == ub.exponent && ua.significand < ub.significand);
    const Unpacked big = aSmaller ? ub : ua, small = aSmaller ? ua : ub;
    U128 bigM{big.significand, 0};
    // 64 bits below the significand keep every bit of small for shifts up to 64, and the
    // sticky bit stands for the rest: the rounding point stays at least 62 bits above it.
    U128 smallM = shiftRightJam(U128{small.significand, 0}, big.exponent - small.exponent);
    if (big.negative == small.negative) {
        U128 sum = bigM + smallM;
        if (sum < bigM) {  // carry out of 128 bits
            sum = shiftRightJam(sum, 1);
            sum.hi |= integerBit;
            return roundToExtended(big.negative, big.exponent + 1, sum);
        }
        return roundToExtended(big.negative, big.exponent, sum);
    }
    U128 difference = bigM - smallM;
    return roundToExtended(isZero(difference) ? false : big.negative, big.exponent, difference);
}

extended operator-(extended a, extended b) { return a + -b; }

extended operator*(extended a, extended b) {
    Kind kindA = kindOf(a), kindB = kindOf(b);
    bool negative = signbit(a) != signbit(b);
    if (kindA == Kind::nan || kindB == Kind::nan) return nan();
    if (kindA == Kind::infinity || kindB == Kind::infinity)
        return kindA == Kind::zero || kindB == Kind::zero ? nan() : infinity(negative);
    if (kindA == Kind::zero || kindB == Kind::zero) return zero(negative);
    Unpacked ua = unpack(a), ub = unpack(b);
    // The exact 128-bit product has its leading bit at 127 or 126.
    return roundToExtended(negative, ua.exponent + ub.exponent + 1, mul64(ua.significand, ub.significand));
}

extended operator/(extended a, extended b) {
    Kind kindA = kindOf(a), kindB = kindOf(b);
    bool negative = signbit(a) != signbit(b);
    if (kindA == Kind::nan || kindB == Kind::nan) return nan();
    if (kindA == Kind::infinity) return kindB == Kind::infinity ? nan() : infinity(negative);
    if (kindB == Kind::infinity) return zero(negative);
    if (kindB == Kind::zero) return kindA == Kind::zero ? nan() : infinity(negative);
    if (kindA == Kind::zero) return zero(negative);
    Unpacked ua = unpack(a), ub = unpack(b);
    // Both significands lie in [2^63, 2^64), so the quotient's integer digit is 0 or 1;
    // two 64-bit fraction digits follow, and the last remainder is the sticky bit.
    std::uint64_t numerator = ua.significand, divisor = ub.significand;
    bool integerDigit = numerator >= divisor;
    if (integerDigit) numerator -= divisor;
    QuotientRemainder first = divide(numerator, 0, divisor);
    QuotientRemainder second = divide(first.remainder, 0, divisor);
    U128 quotient{first.quotient, second.quotient | (second.remainder != 0)};
    int exponent = ua.exponent - ub.exponent - 1;
    if (integerDigit) {
        quotient = shiftRightJam(quotient, 1);
        quotient.hi |= integerBit;
        ++exponent;
    }
    return roundToExtended(negative, exponent, quotient);
}

namespace {

// Compares through a key that orders all non-NaN values: sign, then magnitude bits
// (biased exponent, significand), with pseudo-denormals moved to exponent 1.
int compareOrdered(extended a, extended b) {
    auto magnitude = [](extended v) {
        int biased = v.signExponent() & maxBiasedExponent;
        if (biased == 0 && (v.significand() & integerBit) != 0) biased = 1;
        return U128{static_cast<std::uint64_t>(biased), v.significand()};
    };
    Kind kindA = kindOf(a), kindB = kindOf(b);
    if (kindA == Kind::zero && kindB == Kind::zero) return 0;
    bool negativeA = kindA != Kind::zero && signbit(a), negativeB = kindB != Kind::zero && signbit(b);
    if (negativeA != negativeB) return negativeA ? -1 : 1;
    U128 ma = magnitude(a), mb = magnitude(b);
    if (kindA == Kind::zero) ma = U128{};
    if (kindB == Kind::zero) mb = U128{};
    int order = ma < mb ? -1 : (mb < ma ? 1 : 0);
    return negativeA ? -order : order;
}

bool unordered(extended a, extended b) { return kindOf(a) == Kind::nan || kindOf(b) == Kind::nan; }

}  // namespace

bool operator==(extended a, extended b) { return !unordered(a, b) && compareOrdered(a, b) == 0; }
bool operator!=(extended a, extended b) { return !(a == b); }
bool operator<(extended a, extended b) { return !unordered(a, b) && compareOrdered(a, b) < 0; }
bool operator<=(extended a, extended b) { return !unordered(a, b) && compareOrdered(a, b) <= 0; }
bool operator>(extended a, extended b) { return !unordered(a, b) && compareOrdered(a, b) > 0; }
bool operator>=(extended a, extended b) { return !unordered(a, b) && compareOrdered(a, b) >= 0; }

extended fabs(extended v) { return extended::fromBits(v.signExponent() & maxBiasedExponent, v.significand()); }

namespace {

enum class ToWhole { towardZero, down, nearestEven };

extended roundToWhole(extended v, ToWhole mode) {
    Kind kind = kindOf(v);
    if (kind == Kind::nan) return nan();
    if (kind != Kind::finite) return v;
    Unpacked u = unpack(v);
    if (u.exponent >= 63) return v;  // no fraction bits
    bool up = false;  // whether the magnitude rounds away from zero
    if (u.exponent < 0) {  // 0 < |v| < 1
        if (mode == ToWhole::down) up = u.negative;
        if (mode == ToWhole::nearestEven) up = u.exponent == -1 && u.significand != integerBit;
        if (!up) return zero(u.negative);
        return u.negative ? extended(-1) : extended(1);
    }
    int fractionBits = 63 - u.exponent;
    std::uint64_t fractionMask = (std::uint64_t{1} << fractionBits) - 1;
    std::uint64_t fraction = u.significand & fractionMask;
    std::uint64_t whole = u.significand & ~fractionMask;
    if (mode == ToWhole::down) up = u.negative && fraction != 0;
    if (mode == ToWhole::nearestEven) {
        std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
        bool odd = ((whole >> fractionBits) & 1) != 0;
        up = fraction > half || (fraction == half && odd);
    }
    U128 m{whole, 0};
    if (up) m = m + U128{std::uint64_t{1} << fractionBits, 0};
    if (m.hi < whole) {  // carry out: the next power of two
        return roundToExtended(u.negative, u.exponent + 1, U128{integerBit, 0});
    }
    return roundToExtended(u.negative, u.exponent, m);
}

}  // namespace

extended floor(extended v) { return roundToWhole(v, ToWhole::down); }
extended trunc(extended v) { return roundToWhole(v, ToWhole::towardZero); }
extended rint(extended v) { return roundToWhole(v, ToWhole::nearestEven); }

namespace {

struct SquareRoot {
    std::uint64_t root;    // floor(sqrt(m))
    bool aboveHalf;        // sqrt(m) > root + 1/2; it never equals it for a whole m
    bool exact;
};

// Square root of m, 2^126 <= m < 2^128. A double gives the first 50 or so bits, as an
// underestimate; one Newton step, its division in doubles, and an exact check in whole
// numbers finish it.
SquareRoot squareRoot(U128 m) {
    // sqrt(m.hi) · 2^32 is within 1 of sqrt(m); the double's relative error is below 2^-51,
    // at most 2^13 here, and the margin of 2^15 keeps the estimate below sqrt(m).
    double estimate = std::sqrt(static_cast<double>(m.hi)) * 4294967296.0 - 32768.0;
    std::uint64_t root = static_cast<std::uint64_t>(estimate);
    // Newton's step remainder / (2·root), in doubles rather than a 128-bit division: the
    // remainder is below 2^82 and the step below 2^18, and the roundings of the conversions
    // and the division leave the step within 2^-30 of its exact value, so that root, which
    // the exact step takes at most 2^-33 above sqrt(m), ends within one of floor(sqrt(m)) and
    // below 2^64.
    U128 remainder = m - mul64(root, root);
    double remainderValue = static_cast<double>(remainder.hi) * 0x1p64 + static_cast<double>(remainder.lo);
    root += static_cast<std::uint64_t>(remainderValue / (2.0 * static_cast<double>(root)));
    while (m < mul64(root, root)) --root;
    while (root != UINT64_MAX && !(m < mul64(root + 1, root + 1))) ++root;
    remainder = m - mul64(root, root);
    return {root, remainder.hi != 0 || remainder.lo > root, isZero(remainder)};
}

}  // namespace

namespace extended_detail {

std::optional<extended> squareRootInDoubles(const Unpacked& u) {
    // v must be a double, and far enough inside the double's range for Dekker's product,
    // which needs each double operation rounded once.
    if (!kDoubleOperationsRoundOnce) return std::nullopt;
    if ((u.significand & 0x7FF) != 0 || u.exponent < -900 || u.exponent > 900) return std::nullopt;
    const auto v = copyBits<double>((static_cast<std::uint64_t>(u.exponent + 1023) << 52) |
                                    ((u.significand >> 11) & ((std::uint64_t{1} << 52) - 1)));
    const double r = std::sqrt(v);  // correctly rounded: within 2^-53 r of sqrt v
    // r·r = p + q exactly (Dekker: r split into halves of 26 bits, with no fused operations);
    // v - p is exact (p lies within a factor 2 of v), so e = v - r² is rounded once.
    const double split = 134217729.0 * r;
    const double high = split - (split - r), low = r - high;
    const double p = r * r;
    const double q = ((high * high - p) + 2 * high * low) + low * low;
    const double e = (v - p) - q;
    // sqrt v = r + e/(2r) - e²/(8r³) + ..., with |e| <= 2^-52 r²: the correction e · (1/2r),
    // rounded three times, is within 2^-104.4 r of the exact one and the rest below 2^-107 r,
    // so r + correction lies within 2^-104.2 r of sqrt v: 2^-40.2 of the last place of a
    // 64-bit significand in r's binade. sqrt v is never halfway between two such values (its
    // square would have more than 53 bits), so if r + correction is 2^-30 clear of the halves
    // its rounding is the root's. 1/2r, counted in that last place, is worked out alongside
    // the residual (the power of two scales it exactly).
    const int exponent = static_cast<int>(copyBits<std::uint64_t>(r) >> 52) - 1023;
    const double lastPlace = copyBits<double>(static_cast<std::uint64_t>(1023 + 63 - exponent) << 52);
    const double units = e * ((0.5 / r) * lastPlace);
    auto whole = static_cast<std::int64_t>(units);  // |units| <= 2^11
    const double fraction = units - static_cast<double>(whole);
    if (!(std::fabs(std::fabs(fraction) - 0.5) > 0x1p-30)) return std::nullopt;
    whole += int(fraction > 0.5) - int(fraction < -0.5);
    const std::uint64_t base = (copyBits<std::uint64_t>(r) << 11) | integerBit;
    const std::uint64_t significand = base + static_cast<std::uint64_t>(whole);
    // The root stays in r's binade (the square root of a double never rounds up to a power of
    // two from below it, and the correction is below 2^10 units); checked all the same.
    if (whole >= 0 ? significand < base : (significand & integerBit) == 0) return std::nullopt;
    return extended::fromBits(static_cast<std::uint16_t>(exponent + exponentBias), significand);
}

extended squareRootInIntegers(const Unpacked& u) {
    // v = m · 2^(2k) with m = significand · 2^64 or · 2^63, whichever makes the power even.
    int shift = (u.exponent & 1) != 0 ? 64 : 63;
    U128 m = shift == 64 ? U128{u.significand, 0} : U128{u.significand >> 1, u.significand << 63};
    int halfExponent = (u.exponent - 63 - shift) / 2;
    SquareRoot r = squareRoot(m);
    // The bits below the root only need to say which side of the half they fall.
    std::uint64_t below = r.exact ? 0 : (r.aboveHalf ? integerBit | 1 : 1);
    return roundToExtended(false, halfExponent + 63, U128{r.root, below});
}

}  // namespace extended_detail

extended sqrt(extended v) {
    switch (kindOf(v)) {
    case Kind::nan:
        return nan();
    case Kind::zero:
        return v;
    case Kind::infinity:
        return signbit(v) ? nan() : v;
    case Kind::finite:
        if (signbit(v)) return nan();
        break;
    }
    const Unpacked u = unpack(v);
    if (std::optional<extended> fast = squareRootInDoubles(u)) return *fast;
    return squareRootInIntegers(u);
}

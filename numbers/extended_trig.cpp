// cos and sin of extended, correctly rounded for |x| <= 1.
//
// The Taylor series is summed by Horner's rule in fixed point with one integer bit and
// F = 64·N - 1 fraction bits (N = 2 first, N = 4 if that is not enough). Errors are counted
// in units u = 2^-F:
//   - x² in fixed point is the exact 128-bit square of the significand, shifted: error < 1 u.
//   - the coefficients 1/n! are truncated: error < 1 u each.
//   - the series is cut before the first term that is surely below 1 u; the series
//     alternates with falling terms, so the whole rest is below 1 u too.
//   - a Horner step h = c - x²·h adds the coefficient's error, the product's truncation
//     (< 1 u) and h·(error of x²) (< 1/2 u, as h <= 1/2 after the first coefficient) to the
//     error of the previous h, which x² <= 1 does not enlarge: under 2.5 u per step.
// So with `terms` terms the sum is within err = 3·terms + 3 u of the true value. Each h is
// at most its coefficient, so no step goes below zero.
// Ziv's test rounds sum - err and sum + err; if they agree, so does the true value, which
// lies between them. cos x and sin x of a nonzero extended x are never a rounding midpoint
// (they are transcendental), so the wider retry decides all but arguments closer to one
// than about 2^-240 relative, which are not expected to exist; if one did, the program
// stops loudly rather than draw a wrong point.
#include "numbers/extended.h"

#include "numbers/extended_internal.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace extended_detail {
namespace {

// Little-endian limbs; the value is the whole number they hold times 2^-(64·N - 1).
template <int N>
struct Fixed {
    std::array<std::uint64_t, N> limb{};
};

template <int N>
bool isZero(const Fixed<N>& a) {
    for (std::uint64_t l : a.limb)
        if (l != 0) return false;
    return true;
}

template <int N>
Fixed<N> operator+(const Fixed<N>& a, const Fixed<N>& b) {
    Fixed<N> sum;
    std::uint64_t carry = 0;
    for (int i = 0; i < N; ++i) {
        std::uint64_t s = a.limb[i] + carry;
        carry = s < carry;
        sum.limb[i] = s + b.limb[i];
        carry += sum.limb[i] < s;
    }
    return sum;
}

template <int N>
Fixed<N> operator-(const Fixed<N>& a, const Fixed<N>& b) {
    Fixed<N> difference;
    std::uint64_t borrow = 0;
    for (int i = 0; i < N; ++i) {
        std::uint64_t d = a.limb[i] - b.limb[i];
        std::uint64_t nextBorrow = (a.limb[i] < b.limb[i]) | (d < borrow);
        difference.limb[i] = d - borrow;
        borrow = nextBorrow;
    }
    return difference;
}

template <int N>
Fixed<N> fromUnits(std::uint64_t units) {
    Fixed<N> f;
    f.limb[0] = units;
    return f;
}

// The exact product has 2N limbs and 2F fraction bits; keep F of them, truncating.
template <int N>
Fixed<N> operator*(const Fixed<N>& a, const Fixed<N>& b) {
    std::array<std::uint64_t, 2 * N> product{};
    for (int i = 0; i < N; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < N; ++j) {
            // a·b + p + carry < 2^128, so this never overflows.
            U128 t = mul64(a.limb[i], b.limb[j]) + U128{0, product[i + j]} + U128{0, carry};
            product[i + j] = t.lo;
            carry = t.hi;
        }
        product[i + N] = carry;
    }
    Fixed<N> result;
    for (int i = 0; i < N; ++i) result.limb[i] = (product[N - 1 + i] >> 63) | (product[N + i] << 1);
    return result;
}

// The same for two limbs, written out: the first pass runs in this one.
template <>
Fixed<2> operator*(const Fixed<2>& a, const Fixed<2>& b) {
    U128 lowLow = mul64(a.limb[0], b.limb[0]), lowHigh = mul64(a.limb[0], b.limb[1]);
    U128 highLow = mul64(a.limb[1], b.limb[0]), highHigh = mul64(a.limb[1], b.limb[1]);
    // Limbs 1 to 3 of the product: the middle sums carry into the top.
    U128 middle = U128{0, lowLow.hi} + U128{0, lowHigh.lo} + U128{0, highLow.lo};
    U128 top = highHigh + U128{0, lowHigh.hi} + U128{0, highLow.hi} + U128{0, middle.hi};
    Fixed<2> result;
    result.limb[0] = (middle.lo >> 63) | (top.lo << 1);
    result.limb[1] = (top.lo >> 63) | (top.hi << 1);
    return result;
}

template <int N>
Fixed<N> shiftRight(const Fixed<N>& a, int n) {
    Fixed<N> result;
    int limbs = n / 64, bits = n % 64;
    for (int i = 0; i + limbs < N; ++i) {
        std::uint64_t low = a.limb[i + limbs] >> bits;
        std::uint64_t high = bits != 0 && i + limbs + 1 < N ? a.limb[i + limbs + 1] << (64 - bits) : 0;
        result.limb[i] = low | high;
    }
    return result;
}

// The top 128 bits of `limbs` little-endian limbs, the rest as a sticky bit.
template <std::size_t L>
U128 topWithSticky(const std::array<std::uint64_t, L>& limbs) {
    bool sticky = false;
    for (std::size_t i = 0; i + 2 < L; ++i) sticky |= limbs[i] != 0;
    return {limbs[L - 1], limbs[L - 2] | sticky};
}

// 1/n! truncated to 255 fraction bits, for n below 60; from n = 58 on it is zero. The
// 127-bit values are the top halves (a truncation of a truncation is the truncation).
constexpr int coefficientCount = 60;
using Coefficients = std::array<std::array<std::uint64_t, 4>, coefficientCount>;

constexpr Coefficients inverseFactorials() {
    Coefficients table{};
    std::array<std::uint64_t, 4> value{0, 0, 0, integerBit};  // 1 = 2^255
    for (int n = 0; n < coefficientCount; ++n) {
        if (n > 1) {
            std::uint64_t remainder = 0;
            for (int i = 3; i >= 0; --i) {
                QuotientRemainder q = divide(remainder, value[i], static_cast<std::uint64_t>(n));
                value[i] = q.quotient;
                remainder = q.remainder;
            }
        }
        table[n] = value;
    }
    return table;
}

constexpr Coefficients inverseFactorial = inverseFactorials();

// The bit width of 1/n! in units of 2^-(64·N - 1); zero once it truncates to zero.
constexpr std::array<int, coefficientCount> inverseFactorialWidths() {
    std::array<int, coefficientCount> widths{};
    for (int n = 0; n < coefficientCount; ++n) {
        for (int i = 3; i >= 0; --i) {
            if (inverseFactorial[n][i] != 0) {
                widths[n] = 64 * i + static_cast<int>(std::bit_width(inverseFactorial[n][i]));
                break;
            }
        }
    }
    return widths;
}

constexpr std::array<int, coefficientCount> inverseFactorialWidth = inverseFactorialWidths();

template <int N>
int coefficientWidth(int n) {
    int width = inverseFactorialWidth[n] - 64 * (4 - N);
    return width > 0 ? width : 0;
}

template <int N>
Fixed<N> coefficient(int n) {
    Fixed<N> c;
    for (int i = 0; i < N; ++i) c.limb[i] = inverseFactorial[n][4 - N + i];
    return c;
}

// x² for |x| <= 1 given as significand · 2^(exponent - 63), exponent <= 0.
template <int N>
Fixed<N> square(std::uint64_t significand, int exponent) {
    U128 s = mul64(significand, significand);
    Fixed<N> top;
    top.limb[N - 1] = s.hi;
    top.limb[N - 2] = s.lo;
    if (exponent == 0) return top + top;  // x = ±1: s = 2^126, doubled is 1
    return shiftRight(top, -(2 * exponent + 1));
}

template <int N>
struct Series {
    Fixed<N> sum;
    Fixed<N> error;  // the bound on |sum - true value|
};

// Σ (-1)^k x^(2k) / (2k + first)!: cos x for first = 0, sin(x)/x for first = 1, for
// |x| = significand · 2^(exponent - 63) <= 1.
template <int N>
Series<N> alternatingSeries(std::uint64_t significand, int exponent, int first) {
    // Term k is below 2^(2k·bound + width(1/n!)) u with |x| <= 2^bound: the series is cut
    // at the first term below 1 u, which then bounds the whole rest.
    const int bound = exponent == 0 ? 0 : exponent + 1;
    int terms = 1;
    while (2 * terms * bound + coefficientWidth<N>(2 * terms + first) > 0) ++terms;
    // Horner's rule from the last term: h = c - x²·h keeps every h positive.
    const Fixed<N> xSquared = square<N>(significand, exponent);
    Fixed<N> sum = coefficient<N>(2 * (terms - 1) + first);
    for (int k = terms - 2; k >= 0; --k) sum = coefficient<N>(2 * k + first) - xSquared * sum;
    return {sum, fromUnits<N>(3 * static_cast<std::uint64_t>(terms) + 3)};
}

struct Bounds {
    extended low, high;
};

// cos x rounded from both ends of the series' error interval; cos x = sum · 2^-F.
template <int N>
Bounds cosineBounds(const Unpacked& x) {
    Series<N> s = alternatingSeries<N>(x.significand, x.exponent, 0);
    // The top two limbs hold the value times 2^127, as roundToExtended takes it.
    return {roundToExtended(false, 0, topWithSticky((s.sum - s.error).limb)),
            roundToExtended(false, 0, topWithSticky((s.sum + s.error).limb))};
}

// sin x = x · (sin x / x), so that a tiny x keeps its full relative precision.
template <int N>
Bounds sineBounds(const Unpacked& x) {
    Series<N> s = alternatingSeries<N>(x.significand, x.exponent, 1);
    auto timesX = [&](const Fixed<N>& ratio) {
        std::array<std::uint64_t, N + 1> product{};
        std::uint64_t carry = 0;
        for (int i = 0; i < N; ++i) {
            U128 t = mul64(ratio.limb[i], x.significand) + U128{0, carry};
            product[i] = t.lo;
            carry = t.hi;
        }
        product[N] = carry;
        // product · 2^(exponent - 63 - F); its top two limbs hold it times 2^(126 - exponent).
        return roundToExtended(x.negative, x.exponent + 1, topWithSticky(product));
    };
    return {timesX(s.sum - s.error), timesX(s.sum + s.error)};
}

bool sameBits(extended a, extended b) {
    return a.signExponent() == b.signExponent() && a.significand() == b.significand();
}

template <Bounds (*bounds128)(const Unpacked&), Bounds (*bounds256)(const Unpacked&)>
extended correctlyRounded(const Unpacked& x, const char* name) {
    Bounds narrow = bounds128(x);
    if (sameBits(narrow.low, narrow.high)) return narrow.low;
    Bounds wide = bounds256(x);
    if (sameBits(wide.low, wide.high)) return wide.low;
    std::fprintf(stderr, "extended %s: cannot round the result for significand %016llx exponent %d\n", name,
                 static_cast<unsigned long long>(x.significand), x.exponent);
    std::abort();
}

// |x| <= 1, the range the series and its error bounds are made for.
bool inRange(const Unpacked& x) { return x.exponent < 0 || (x.exponent == 0 && x.significand == integerBit); }

}  // namespace

extended wideCos(extended x) {
    Bounds b = cosineBounds<4>(unpack(x));
    return sameBits(b.low, b.high) ? b.low : nan();
}

extended wideSin(extended x) {
    Bounds b = sineBounds<4>(unpack(x));
    return sameBits(b.low, b.high) ? b.low : nan();
}

}  // namespace extended_detail

using namespace extended_detail;

extended cos(extended v) {
    switch (kindOf(v)) {
    case Kind::nan:
    case Kind::infinity:
        return nan();
    case Kind::zero:
        return extended(1);
    case Kind::finite:
        break;
    }
    Unpacked x = unpack(v);
    assert(inRange(x) && "cos of extended takes |x| <= 1");
    if (!inRange(x)) return nan();
    return correctlyRounded<cosineBounds<2>, cosineBounds<4>>(x, "cos");
}

extended sin(extended v) {
    switch (kindOf(v)) {
    case Kind::nan:
    case Kind::infinity:
        return nan();
    case Kind::zero:
        return v;
    case Kind::finite:
        break;
    }
    Unpacked x = unpack(v);
    assert(inRange(x) && "sin of extended takes |x| <= 1");
    if (!inRange(x)) return nan();
    return correctlyRounded<sineBounds<2>, sineBounds<4>>(x, "sin");
}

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
// From |x| >= 2^-6 up the series is not summed for x itself: |x| = a + r with the knot
// a = k/64 nearest |x|, whose cos and sin a table holds, and |r| <= 2^-7, whose series are
// short, share r², and past their second terms need only 64-bit words; knotBounds has the
// error bound of the sum of products. Below 2^-6 the series of x is as short by itself. cos and sin are always
// worked out together.
// Ziv's test rounds sum - err and sum + err; if they agree, so does the true value, which
// lies between them; if they differ, the 256-bit series of x decides. cos x and sin x of
// a nonzero extended x are never a rounding midpoint (they are transcendental), so the
// wider retry decides all but arguments closer to one
// than about 2^-240 relative, which are not expected to exist; if one did, cos and sin
// throw UndecidableRounding rather than give a wrong point.
#include "numbers/extended.h"

#include "numbers/extended_internal.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdio>

namespace extended_detail {
namespace {

// Little-endian limbs; the value is the whole number they hold times 2^-(64·N - 1).
template <int N>
struct Fixed {
    std::array<std::uint64_t, N> limb{};
};

template <int N>
constexpr bool isZero(const Fixed<N>& a) {
    for (std::uint64_t l : a.limb)
        if (l != 0) return false;
    return true;
}

template <int N>
constexpr Fixed<N> operator+(const Fixed<N>& a, const Fixed<N>& b) {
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
constexpr Fixed<N> operator-(const Fixed<N>& a, const Fixed<N>& b) {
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

// Two limbs are one U128, whose sums the compiler does best.
constexpr U128 wide(const Fixed<2>& a) { return {a.limb[1], a.limb[0]}; }

constexpr Fixed<2> fixed(U128 a) {
    Fixed<2> f;
    f.limb = {a.lo, a.hi};
    return f;
}

template <>
constexpr Fixed<2> operator+(const Fixed<2>& a, const Fixed<2>& b) {
    return fixed(wide(a) + wide(b));
}

template <>
constexpr Fixed<2> operator-(const Fixed<2>& a, const Fixed<2>& b) {
    return fixed(wide(a) - wide(b));
}

template <int N>
constexpr Fixed<N> fromUnits(std::uint64_t units) {
    Fixed<N> f;
    f.limb[0] = units;
    return f;
}

// The exact product has 2N limbs and 2F fraction bits; keep F of them, truncating.
template <int N>
constexpr Fixed<N> operator*(const Fixed<N>& a, const Fixed<N>& b) {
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

// The same for two limbs held as one U128, written out: the first pass runs in this one,
// on values passed in registers rather than arrays in memory.
constexpr U128 product127(U128 a, U128 b) {
#ifdef __SIZEOF_INT128__
    const NativeU128 lowLow = static_cast<NativeU128>(a.lo) * b.lo;
    const NativeU128 lowHigh = static_cast<NativeU128>(a.lo) * b.hi;
    const NativeU128 highLow = static_cast<NativeU128>(a.hi) * b.lo;
    const NativeU128 highHigh = static_cast<NativeU128>(a.hi) * b.hi;
    // Limbs 1 to 3 of the product: the middle sums carry into the top.
    const NativeU128 middle = (lowLow >> 64) + static_cast<std::uint64_t>(lowHigh) + static_cast<std::uint64_t>(highLow);
    const NativeU128 top = highHigh + (lowHigh >> 64) + (highLow >> 64) + (middle >> 64);
    return fromNative((top << 1) | (static_cast<std::uint64_t>(middle) >> 63));
#else
    U128 lowLow = mul64(a.lo, b.lo), lowHigh = mul64(a.lo, b.hi);
    U128 highLow = mul64(a.hi, b.lo), highHigh = mul64(a.hi, b.hi);
    U128 middle = U128{0, lowLow.hi} + U128{0, lowHigh.lo} + U128{0, highLow.lo};
    U128 top = highHigh + U128{0, lowHigh.hi} + U128{0, highLow.hi} + U128{0, middle.hi};
    return {(top.lo >> 63) | (top.hi << 1), (middle.lo >> 63) | (top.lo << 1)};
#endif
}

template <>
constexpr Fixed<2> operator*(const Fixed<2>& a, const Fixed<2>& b) {
    return fixed(product127(wide(a), wide(b)));
}

template <int N>
constexpr Fixed<N> shiftRight(const Fixed<N>& a, int n) {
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
constexpr U128 topWithSticky(const std::array<std::uint64_t, L>& limbs) {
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
constexpr int coefficientWidth(int n) {
    int width = inverseFactorialWidth[n] - 64 * (4 - N);
    return width > 0 ? width : 0;
}

template <int N>
constexpr Fixed<N> coefficient(int n) {
    Fixed<N> c;
    for (int i = 0; i < N; ++i) c.limb[i] = inverseFactorial[n][4 - N + i];
    return c;
}

// x² for |x| <= 1 given as significand · 2^(exponent - 63), exponent <= 0.
template <int N>
constexpr Fixed<N> square(std::uint64_t significand, int exponent) {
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

// The number of terms of Σ (-1)^k x^(2k) / (2k + first)! to sum for |x| <= 2^bound: term k
// is below 2^(2k·bound + width(1/n!)) u, and the series is cut at the first term below
// 1 u, which then bounds the whole rest.
template <int N>
constexpr int termCount(int bound, int first) {
    int terms = 1;
    while (2 * terms * bound + coefficientWidth<N>(2 * terms + first) > 0) ++terms;
    return terms;
}

// The series by Horner's rule from the last term: h = c - x²·h keeps every h positive.
template <int N>
constexpr Series<N> hornerSeries(const Fixed<N>& xSquared, int terms, int first) {
    Fixed<N> sum = coefficient<N>(2 * (terms - 1) + first);
    for (int k = terms - 2; k >= 0; --k) sum = coefficient<N>(2 * k + first) - xSquared * sum;
    return {sum, fromUnits<N>(3 * static_cast<std::uint64_t>(terms) + 3)};
}

// Σ (-1)^k x^(2k) / (2k + first)!: cos x for first = 0, sin(x)/x for first = 1, for
// |x| = significand · 2^(exponent - 63) <= 1.
template <int N>
constexpr Series<N> alternatingSeries(std::uint64_t significand, int exponent, int first) {
    const int bound = exponent == 0 ? 0 : exponent + 1;
    return hornerSeries<N>(square<N>(significand, exponent), termCount<N>(bound, first), first);
}

// cos and sin of the knots k/64, k = 0 to 64, truncated to 127 fraction bits. They are
// made at compile time at 191 fraction bits (u' = 2^-191) by turning (1, 0) on by the angle
// 1/64 again and again: cos(1/64) from the series is within 45 u', sin(1/64) = 2^-6 · (its
// ratio) within 2 u'. Each turn multiplies the error by at most cos + sin of the step
// (< 1 + 2^-6) and adds at most 2·47 u' for the step's own error and 2 u' for truncating
// the products; after 64 turns that is below 2^15 u'. Truncated to 127 bits, each entry is
// within 1 + 2^-49 < 2 u of the true value.
constexpr int knotsPerUnit = 64;

struct Knot {
    U128 cos, sin;
};

using KnotTable = std::array<Knot, knotsPerUnit + 1>;

constexpr U128 topHalf(const Fixed<3>& a) { return {a.limb[2], a.limb[1]}; }

constexpr KnotTable knotTable() {
    const Fixed<3> stepCos = alternatingSeries<3>(integerBit, -6, 0).sum;  // x = 2^-6
    const Fixed<3> stepSin = shiftRight(alternatingSeries<3>(integerBit, -6, 1).sum, 6);
    Fixed<3> cosine, sine;
    cosine.limb[2] = integerBit;  // 1
    KnotTable table{};
    for (int k = 0; k <= knotsPerUnit; ++k) {
        table[k] = {topHalf(cosine), topHalf(sine)};
        Fixed<3> nextCosine = cosine * stepCos - sine * stepSin;
        sine = sine * stepCos + cosine * stepSin;
        cosine = nextCosine;
    }
    return table;
}

constexpr KnotTable knot = knotTable();

// After the reduction to the nearest knot |r| <= 2^-7, so z = r² <= 2^-14, and the series
// cos r = 1 - z/2 + z²·(1/4! - z/6! + z²/8! - z³/10!) - ...,
// sin r / r = 1 - z/6 + z²·(1/5! - z/7! + z²/9! - z³/11!) - ...
// need their first two terms to the full 127 bits but the rest, below 2^-32, far less: the
// brackets are summed by Horner's rule in 64-bit words, in units v = 2^-68, with z in units
// 2^-77 (below 2^63) and z² in units 2^-90, each product truncated. In units u = 2^-127:
//   - z from the 128-bit square is within 1 u, its 64-bit word ζ within 2^-77, and the
//     word of z² within 2^-90 + (z - ζ)(z + ζ) < 2^-89.
//   - each Horner step adds the truncations of its coefficient and its product (1 v each)
//     to z times the error before, so each bracket is within 2.01 v.
//   - z² times the bracket is then within 1 u + 2^-89/4! + 2^-28 · 2.01 v < 2^34 u for cos
//     (2^32.6 u for the ratio), the first terms within 2 u, and the terms left out, below
//     z⁶/12! (z⁶/13!), within 2^14.2 u (2^10.5 u): cos r is within E = 2^34 + 2^15 u and
//     the ratio within 2^33 u, so sin r = r · the ratio within 2^26 + 1 u.
// The wider error interval this leaves is still narrow enough to decide all but about one x
// in 2^22, which the 256-bit series then decides.
constexpr int tailUnit = 68;  // v = 2^-68
constexpr int zUnit = 77;     // z in units of 2^-77
constexpr int zSquaredUnit = 2 * zUnit - 64;

// 1/n! truncated to units v, for n >= 4 (below 2^59): bits 187 up of its 255-bit value.
constexpr std::uint64_t tailCoefficient(int n) {
    constexpr int drop = 255 - tailUnit;
    const auto& limbs = inverseFactorial[static_cast<std::size_t>(n)];
    return (limbs[3] << (192 - drop)) | (limbs[2] >> (drop - 128));
}

// The bracket 1/first! - z/(first + 2)! + z²/(first + 4)! - z³/(first + 6)!, in units v.
constexpr std::uint64_t seriesTail(std::uint64_t z, int first) {
    std::uint64_t sum = tailCoefficient(first + 6);
    for (int k = 2; k >= 0; --k) sum = tailCoefficient(first + 2 * k) - (mul64(z, sum).hi >> (zUnit - 64));
    return sum;
}

// z² (in units 2^-90) times a bracket (in units v), in units u.
constexpr U128 tailTerm(std::uint64_t zSquared, std::uint64_t bracket) {
    constexpr int shift = zSquaredUnit + tailUnit - 127;
    const U128 product = mul64(zSquared, bracket);
    return {product.hi >> shift, (product.hi << (64 - shift)) | (product.lo >> shift)};
}

}  // namespace

ReducedCosSin reducedCosSin(U128 r) {
    const U128 z = product127(r, r);  // at most 2^113
    const std::uint64_t zWord = (z.hi << (64 - (127 - zUnit))) | (z.lo >> (127 - zUnit));
    const std::uint64_t zSquared = mul64(zWord, zWord).hi;
    constexpr U128 one{integerBit, 0};
    const U128 halfZ{z.hi >> 1, (z.hi << 63) | (z.lo >> 1)};
    const U128 sixthZ = product127(z, U128{inverseFactorial[3][3], inverseFactorial[3][2]});
    const U128 cosR = one - halfZ + tailTerm(zSquared, seriesTail(zWord, 4));
    const U128 sinR = product127(r, one - sixthZ + tailTerm(zSquared, seriesTail(zWord, 5)));
    return {cosR, sinR};
}

namespace {

struct PairBounds {
    Bounds cos, sin;
};

// cos x and sin x for 2^-6 <= |x| <= 1 from the knot a = k/64 nearest |x| and the rest
// r = |x| - a, |r| <= 2^-7, which is exact in fixed point:
//   cos |x| = cos a cos r - sin a sin r,  sin |x| = sin a cos r + cos a sin r.
// In units u = 2^-127: cos a and sin a are within 2 u (see the table), cos r within E and
// sin r within 2^26 + 1 u (see above). A product p·q of such factors (at most 1 + E) is
// off by |p|·err q + |q|·err p + 1 u for its truncation, so cos a cos r and sin a cos r are
// within E + 4 u and the products with sin r within 2^26 + 4 u: both sums are within
// 2^34 + 2^15 + 2^26 + 8 u < 2^34 + 2^27 u, the bound used.
PairBounds knotBounds(const Unpacked& x) {
    // floor(128|x|) = significand >> (56 - exponent); one more, halved, is round(64|x|).
    const std::uint64_t k = ((x.significand >> (56 - x.exponent)) + 1) >> 1;
    // r in units of 2^(exponent - 63). The knot takes k << (57 - exponent) of them, which
    // wraps past 2^64 for k = 64 and exponent -1; the difference, below 2^62 in size, still
    // comes out right as a signed number.
    const auto difference = static_cast<std::int64_t>(x.significand - (k << (57 - x.exponent)));
    const bool rNegative = difference < 0;
    const std::uint64_t rUnits = rNegative ? 0 - static_cast<std::uint64_t>(difference)
                                           : static_cast<std::uint64_t>(difference);
    const U128 r = shiftLeft(U128{0, rUnits}, 64 + x.exponent);  // r · 2^127, at most 2^120
    const auto [cosR, sinR] = reducedCosSin(r);
    const Knot& a = knot[k];
    const U128 cosCos = product127(a.cos, cosR), sinSin = product127(a.sin, sinR);
    const U128 sinCos = product127(a.sin, cosR), cosSin = product127(a.cos, sinR);
    const U128 cosine = rNegative ? cosCos + sinSin : cosCos - sinSin;
    const U128 sine = rNegative ? sinCos - cosSin : sinCos + cosSin;
    constexpr std::uint64_t error = (std::uint64_t{1} << 34) + (std::uint64_t{1} << 27);
    return {roundInterval(false, cosine, error), roundInterval(x.negative, sine, error)};
}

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

// The narrow interval's rounding if both ends agree, else the 256-bit series'.
template <Bounds (*bounds256)(const Unpacked&)>
extended decide(const Bounds& narrow, const Unpacked& x, const char* name) {
    if (sameBits(narrow.low, narrow.high)) return narrow.low;
    Bounds wide = bounds256(x);
    if (sameBits(wide.low, wide.high)) return wide.low;
    undecidable(x, name);
}

// |x| <= 1, the range the series and its error bounds are made for.
bool inRange(const Unpacked& x) { return x.exponent < 0 || (x.exponent == 0 && x.significand == integerBit); }

// From 2^-6 up the knots take over; below it the series is short by itself.
bool nearAKnot(const Unpacked& x) { return x.exponent >= -6; }

struct CosSin {
    extended cos, sin;
};

// Both of a finite nonzero x, |x| <= 1.
CosSin finiteCosSin(const Unpacked& x) {
    if (nearAKnot(x)) {
        PairBounds b = knotBounds(x);
        return {decide<cosineBounds<4>>(b.cos, x, "cos"), decide<sineBounds<4>>(b.sin, x, "sin")};
    }
    return {decide<cosineBounds<4>>(cosineBounds<2>(x), x, "cos"), decide<sineBounds<4>>(sineBounds<2>(x), x, "sin")};
}

// Both, for cos, sin and cosSin alike.
CosSin cosSinOf(extended v) {
    switch (kindOf(v)) {
    case Kind::nan:
    case Kind::infinity:
        return {nan(), nan()};
    case Kind::zero:
        return {extended(1), v};
    case Kind::finite:
        break;
    }
    Unpacked x = unpack(v);
    if (!inRange(x)) return {nan(), nan()};
    return finiteCosSin(x);
}

}  // namespace

[[noreturn]] void undecidable(const Unpacked& x, const char* name) {
    char message[128];
    std::snprintf(message, sizeof message,
                  "extended %s: cannot round the result for significand %016llx exponent %d", name,
                  static_cast<unsigned long long>(x.significand), x.exponent);
    throw UndecidableRounding(message);
}

// Both ends round as value itself when the bits below its significand keep more than the
// error clear of zero, of the next unit and of the half, which is nearly always: then one
// rounding does.
Bounds roundInterval(bool negative, U128 value, std::uint64_t error) {
    const int shift = leadingZeros(value);
    const std::uint64_t below = shiftLeft(value, shift).lo, scaledError = error << shift;
    const std::uint64_t fromHalf = below > integerBit ? below - integerBit : integerBit - below;
    if (below > scaledError && 0 - below > scaledError && fromHalf > scaledError) {
        const extended rounded = roundToExtended(negative, 0, value);
        return {rounded, rounded};
    }
    return {roundToExtended(negative, 0, value - U128{0, error}), roundToExtended(negative, 0, value + U128{0, error})};
}

extended wideCos(extended x) {
    Bounds b = cosineBounds<4>(unpack(x));
    return sameBits(b.low, b.high) ? b.low : nan();
}

extended wideSin(extended x) {
    Bounds b = sineBounds<4>(unpack(x));
    return sameBits(b.low, b.high) ? b.low : nan();
}

KnotEntry knotEntry(int k) {
    const Knot& a = knot[static_cast<std::size_t>(k)];
    return {a.cos, a.sin};
}

extended narrowCos(extended x) {
    Unpacked u = unpack(x);
    Bounds b = nearAKnot(u) ? knotBounds(u).cos : cosineBounds<2>(u);
    return sameBits(b.low, b.high) ? b.low : nan();
}

extended narrowSin(extended x) {
    Unpacked u = unpack(x);
    Bounds b = nearAKnot(u) ? knotBounds(u).sin : sineBounds<2>(u);
    return sameBits(b.low, b.high) ? b.low : nan();
}

}  // namespace extended_detail

using namespace extended_detail;

namespace {

// |x| <= 1 or not finite: what cos and sin are made for.
[[maybe_unused]] bool acceptable(extended v) { return kindOf(v) != Kind::finite || inRange(unpack(v)); }

}  // namespace

extended cos(extended v) {
    assert(acceptable(v) && "cos of extended takes |x| <= 1");
    return cosSinOf(v).cos;
}

extended sin(extended v) {
    assert(acceptable(v) && "sin of extended takes |x| <= 1");
    return cosSinOf(v).sin;
}

void cosSin(extended v, extended& c, extended& s) {
    assert(acceptable(v) && "cos and sin of extended take |x| <= 1");
    CosSin pair = cosSinOf(v);
    c = pair.cos;
    s = pair.sin;
}

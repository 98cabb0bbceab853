/*
 * Checks the extended number type and its functions to the last bit, against results written out
 * as exponent and significand patterns. The arithmetic, conversion and rounding tests run tables
 * of edge cases, each row carrying its operands and its one right answer. The square root, cosine
 * and sine tests also set the quick paths against slower ones in the same library: whole-number
 * roots and the 256-bit series. Where the build defines the macros for them, x87 hardware and
 * binary128 serve as outside references on random and chosen operands. A quick path may decline to
 * answer, so several tests count how often it decides as well as whether it is right.
 */
#include "numbers/extended.h"

#include "numbers/double_steps.h"
#include "numbers/extended_internal.h"
#include "tests/extended_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace {

// A significand of allOnes is the last one before the next power of two, and it is odd, so a tie
// above it carries into the exponent.
constexpr std::uint64_t allOnes = ~std::uint64_t{0};
const extended one = pow2(0);
// The exponent field 0x7FFF is kept for infinity and NaN, so 0x7FFE with a full significand is the
// top of the finite range, just under 2^16384.
const extended largest = bits(0x7FFE, allOnes);
const extended leastNormal = bits(0x0001, integerBit);
// Exponent field 0 has the same scale as field 1, so the last place here is 2^(1 - 16383 - 63) =
// 2^-16445. Unlike in double, the leading bit is stored, which is why leastNormal spells it out.
const extended leastSubnormal = bits(0x0000, 1);
const extended infinity = bits(0x7FFF, integerBit);
// NaN shares the exponent field of infinity; the bit below the integer bit tells them apart and
// marks the NaN as quiet.
const extended quietNaN = bits(0x7FFF, 0xC000000000000000);

// 1 + k·2^-63: k steps of the significand's last place above 1.
extended oneAnd(std::uint64_t k) { return bits(0x3FFF, integerBit + k); }

// One row of an operator's table. The text in what is the failure message, so it should say which
// rule the row pins down.
struct BinaryCase {
    const char* what;
    // The operator is applied as a op b, so the order matters in the subtraction and division
    // tables.
    extended a, b, expected;
};

// N is deduced from the array, so a table can grow without a count to keep in step. The type of op
// does not depend on N, which lets a captureless lambda convert to the function pointer.
template <std::size_t N>
void expectAll(const BinaryCase (&cases)[N], extended (*op)(extended, extended)) {
    // EXPECT rather than ASSERT, so that one wrong row does not hide the rows after it.
    for (const BinaryCase& c : cases) EXPECT_TRUE(sameValue(op(c.a, c.b), c.expected)) << c.what;
}

// The last place at 1 is 2^-63, so adding 2^-64 is a tie: 1 has an even significand and stays,
// while 1 + 2^-63 is odd and goes up to 1 + 2·2^-63. Just below 1 the places are half as wide, so
// there the tie is at 2^-65.
TEST(Extended, AdditionRoundsOnceHalvesToEven) {
    // The overflow rows work the same way at the top. The last place of largest is 2^16320, and
    // bits(0x7FFE - 64, integerBit) is 2^16319, exactly half of it. The significand is odd, so the
    // tie goes up and out of range; an addend one pattern smaller leaves largest as it is.
    const BinaryCase cases[] = {
        {"half an ulp above 1 ties down to even", one, pow2(-64), one},
        {"half an ulp above an odd significand ties up", oneAnd(1), pow2(-64), oneAnd(2)},
        {"a sticky bit far below breaks the tie", one, bits(0x3FBF, integerBit + 1), oneAnd(1)},
        {"half an ulp below 1 ties to 1", one, -pow2(-65), one},
        {"a sticky bit below the half rounds down", one, -bits(0x3FBE, integerBit + 1), bits(0x3FFE, allOnes)},
        {"cancellation is exact", oneAnd(1), -one, pow2(-63)},
        {"carry out of the significand", bits(0x3FFF, allOnes), pow2(-63), pow2(1)},
        {"rounding up to the next power of two", bits(0x3FFF, allOnes), pow2(-64), pow2(1)},
        {"a tiny addend leaves the value", extended(10000.0), pow2(-200), extended(10000.0)},
        {"a tiny subtrahend from a power of two", one, -pow2(-200), one},
        {"x - x is +0", extended(0.75), extended(-0.75), extended(0.0)},
        {"-0 + -0 is -0", extended(-0.0), extended(-0.0), extended(-0.0)},
        {"+0 + -0 is +0", extended(0.0), extended(-0.0), extended(0.0)},
        {"subnormals add exactly", leastSubnormal, leastSubnormal, bits(0x0000, 2)},
        {"least normal less least subnormal", leastNormal, -leastSubnormal, bits(0x0000, allOnes >> 1)},
        {"a pseudo-denormal comes back in its normal form", extended(0.0), bits(0x0000, integerBit | 5),
         bits(0x0001, integerBit | 5)},
        {"subnormals carry into the normal range", bits(0x0000, allOnes >> 1), leastSubnormal, leastNormal},
        {"overflow on the half-ulp tie", largest, bits(0x7FFE - 64, integerBit), infinity},
        {"just under the overflow tie stays", largest, bits(0x7FFE - 65, allOnes), largest},
        {"largest plus largest", largest, largest, infinity},
        {"infinity plus a number", infinity, one, infinity},
        {"infinity less infinity is NaN", infinity, -infinity, quietNaN},
        {"NaN propagates", quietNaN, one, quietNaN},
        {"an amount and a widened single", extended(9999.99), extended(-0.0008f), bits(0x400C, 0x9C3FF4F0D8452800)},
    };
    expectAll(cases, [](extended a, extended b) { return a + b; });
}

// Zeros are where a careless negation shows: +0 - +0 must be +0, yet -0 - +0 must stay -0.
TEST(Extended, SubtractionIsAdditionOfTheNegation) {
    // Below 2 the last place is 2^-63, so 2 - 2^-64 lies midway between 2 - 2^-63 and 2 and goes
    // to the even 2. Adding 2^-120 to the subtrahend tips it the other way. That subtrahend is
    // itself an extended sum, but it spans only 57 bits and is exact.
    const BinaryCase cases[] = {
        {"cancellation to the last bit", oneAnd(1), one, pow2(-63)},
        {"borrow across the binary point", pow2(1), pow2(-63), bits(0x3FFF, allOnes)},
        {"borrow with a tie below", pow2(1), pow2(-64), pow2(1)},
        {"just past the tie rounds down", pow2(1), pow2(-64) + pow2(-120),
         bits(0x3FFF, allOnes)},
        {"+0 - +0 is +0", extended(0.0), extended(0.0), extended(0.0)},
        {"-0 - +0 is -0", extended(-0.0), extended(0.0), extended(-0.0)},
        {"infinity less infinity", infinity, infinity, quietNaN},
    };
    expectAll(cases, [](extended a, extended b) { return a - b; });
}

// Powers of two make the range rows easy to follow: 10000 + 6384 = 16384 is one past the greatest
// exponent and overflows, while -10000 - 6382 = -16382 is exactly leastNormal and one less is the
// first subnormal power.
TEST(Extended, MultiplicationRoundsOnceHalvesToEven) {
    // In the row that rounds up into the normal range, 2^-16382 · (1 - 2^-64) is 2^63 - 1/2 in
    // units of the least subnormal. The tie goes to the even 2^63, which sets the integer bit, so
    // the result must get exponent field 1 and not 0.
    const BinaryCase cases[] = {
        // (2^32 + 1)² = 2^64 + 2^33 + 1 needs 65 bits: a tie, kept even.
        {"tie down to even", extended(4294967297.0), extended(4294967297.0), bits(0x403F, 0x8000000100000000)},
        // (2^32 + 1)(2^32 + 3) = 2^64 + 2^34 + 3: a tie on an odd significand.
        {"tie up from odd", extended(4294967297.0), extended(4294967299.0), bits(0x403F, 0x8000000200000002)},
        // (2^63 + 1)(2^64 - 2) = 2^127 - 2.
        {"rounds up to the next power of two", oneAnd(1), bits(0x3FFF, allOnes - 1), pow2(1)},
        {"exact small products", extended(1.5), extended(-2.5), extended(-3.75)},
        {"the signs of zero", extended(-0.0), extended(3.0), extended(-0.0)},
        {"zero times infinity", extended(0.0), infinity, quietNaN},
        {"overflow", pow2(10000), pow2(6384), infinity},
        {"just below overflow", pow2(10000), pow2(6383), pow2(16383)},
        {"gradual underflow keeps bits", pow2(-10000), pow2(-6382), leastNormal},
        {"into the subnormals", pow2(-10000), pow2(-6383), bits(0x0000, integerBit >> 1)},
        {"half the least subnormal ties to zero", leastSubnormal, pow2(-1), extended(0.0)},
        {"1.5 least subnormals ties to 2", bits(0x0000, 3), pow2(-1), bits(0x0000, 2)},
        {"a subnormal tie rounds up into the normal range", leastNormal, bits(0x3FFE, allOnes), leastNormal},
        {"subnormal times a large number is normal", leastSubnormal, pow2(16000), pow2(-445)},
    };
    expectAll(cases, [](extended a, extended b) { return a * b; });
}

// The ties in this table come from subnormal results, where the last place is fixed at 2^-16445
// and the quotient can run out of bits: 3 units divided by 2 is 1.5 units and goes to 2.
TEST(Extended, DivisionRoundsOnceHalvesToEven) {
    // With the numerator below the divisor the quotient starts one binade lower. 1 / (2 - 2^-63)
    // is 1/2 · (1 + 2^-64 + 2^-128 + ...), only a trace above the tie, so the remainder must be
    // taken into account to end in 1 and not 0.
    const BinaryCase cases[] = {
        {"1/3", one, extended(3), bits(0x3FFD, 0xAAAAAAAAAAAAAAAB)},
        {"1/10", one, extended(10), bits(0x3FFB, 0xCCCCCCCCCCCCCCCD)},
        {"exact", extended(-7.5), extended(2.5), extended(-3.0)},
        {"numerator below the divisor", bits(0x3FFF, integerBit), bits(0x3FFF, allOnes), bits(0x3FFE, 0x8000000000000001)},
        {"x/0 is infinity with the sign of both", extended(-2.0), extended(0.0), -infinity},
        {"0/0", extended(0.0), extended(-0.0), quietNaN},
        {"infinity/infinity", infinity, -infinity, quietNaN},
        {"x/infinity is zero", extended(-5.0), infinity, extended(-0.0)},
        {"overflow", largest, pow2(-1), infinity},
        {"underflow to a subnormal", leastNormal, extended(4), bits(0x0000, integerBit >> 2)},
        {"half the least subnormal ties to zero", leastSubnormal, extended(2), extended(0.0)},
        {"three halves of the least subnormal ties to two", bits(0x0000, 3), extended(2), bits(0x0000, 2)},
        {"subnormal divided by subnormal", bits(0x0000, 6), bits(0x0000, 3), extended(2)},
    };
    expectAll(cases, [](extended a, extended b) { return a / b; });
}

TEST(Extended, CompoundAssignmentAndNegation) {
    // Each step is exact, so a failure points at an operator and not at rounding: 1.5, 3.5, 3.25,
    // -13, -6.5. The whole-number operands also go through the implicit conversions from int and
    // double.
    extended v = 1.5;
    v += 2;
    v -= 0.25;
    v *= -4;
    v /= 2;
    EXPECT_TRUE(sameValue(v, extended(-6.5)));
    // Negation has to flip the sign bit; computed as 0 - x it would give +0 here.
    EXPECT_TRUE(sameValue(-extended(0.0), extended(-0.0)));
    EXPECT_TRUE(isnan(-quietNaN));
}

TEST(Extended, ComparisonsFollowIeee) {
    EXPECT_TRUE(extended(0.0) == extended(-0.0));
    EXPECT_FALSE(extended(0.0) < extended(-0.0));
    EXPECT_TRUE(extended(-0.0) <= extended(0.0));
    EXPECT_TRUE(leastSubnormal > extended(0.0));
    EXPECT_TRUE(-leastSubnormal < extended(-0.0));
    // These two are neighbours on either side of the change of exponent field, so the order must
    // hold across it.
    EXPECT_TRUE(bits(0x0000, allOnes >> 1) < leastNormal);
    // Among negative numbers the greater magnitude is the lesser value, so comparing the stored
    // fields without regard to sign would get this backwards.
    EXPECT_TRUE(extended(-1.0) < extended(-0.5));
    EXPECT_TRUE(extended(-2.0) < extended(1.0));
    EXPECT_TRUE(largest < infinity);
    EXPECT_TRUE(-infinity < -largest);
    EXPECT_TRUE(one < oneAnd(1));
    EXPECT_TRUE(oneAnd(1) >= oneAnd(1));
    EXPECT_TRUE(oneAnd(1) != one);
    // A pseudo-denormal is the same value as its normal twin.
    EXPECT_TRUE(bits(0x0000, integerBit) == leastNormal);
    // NaN is unordered with everything, itself included, so != is the one comparison that holds.
    // Both operand orders are tried because <= written as the negation of > would wrongly come out
    // true.
    for (extended other : {extended(0.0), one, infinity, quietNaN}) {
        EXPECT_FALSE(quietNaN == other);
        EXPECT_TRUE(quietNaN != other);
        EXPECT_FALSE(quietNaN < other || quietNaN <= other || quietNaN > other || quietNaN >= other);
        EXPECT_FALSE(other < quietNaN || other <= quietNaN || other > quietNaN || other >= quietNaN);
    }
}

TEST(Extended, ConstructionIsExact) {
    EXPECT_TRUE(sameValue(extended(), extended(0.0)));
    EXPECT_FALSE(signbit(extended()));
    EXPECT_TRUE(signbit(extended(-0.0)));
    EXPECT_TRUE(sameValue(extended(1), one));
    EXPECT_TRUE(sameValue(extended(-3), bits(0xC000, 0xC000000000000000)));
    // The magnitude 2^63 does not fit in a long long, so negating the argument before widening it
    // would overflow. The same holds for the least int below.
    EXPECT_TRUE(sameValue(extended(std::numeric_limits<long long>::min()), -pow2(63)));
    // 2^64 - 1 fills all 64 bits of the significand, so even the widest unsigned values convert
    // without rounding.
    EXPECT_TRUE(sameValue(extended(std::numeric_limits<unsigned long long>::max()), bits(0x403E, allOnes)));
    EXPECT_TRUE(sameValue(extended(std::numeric_limits<int>::min()), -pow2(31)));
    EXPECT_TRUE(sameValue(extended(0u), extended(0.0)));
    // Widening keeps the value the narrow type really holds, not the decimal that was written:
    // 0.0008f brings 24 significant bits and 0.1 brings 53, with zeros after them.
    EXPECT_TRUE(sameValue(extended(0.0008f), bits(0x3FF4, 0xD1B7170000000000)));
    EXPECT_TRUE(sameValue(extended(0.1), bits(0x3FFB, 0xCCCCCCCCCCCCD000)));
    // The subnormals of double and float lie well inside the normal range here, so they must come
    // out normalised, with the integer bit set.
    EXPECT_TRUE(sameValue(extended(std::numeric_limits<double>::denorm_min()), pow2(-1074)));
    EXPECT_TRUE(sameValue(extended(std::numeric_limits<float>::denorm_min()), pow2(-149)));
    EXPECT_TRUE(sameValue(extended(std::numeric_limits<double>::max()), bits(0x43FE, 0xFFFFFFFFFFFFF800)));
    EXPECT_TRUE(sameValue(extended(-std::numeric_limits<double>::infinity()), -infinity));
    EXPECT_TRUE(isnan(extended(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(isnan(extended(std::numeric_limits<float>::signaling_NaN())));
}

// A double keeps 53 of the 64 significand bits, so 11 are dropped and the tie is at 0x400: 0x3FF
// above 1 goes down to 1 and 0x401 goes up by 2^-52. Below 2^-1022 more bits are dropped, and the
// rounding must be made at that coarser place straight away, since rounding to 53 bits first could
// round twice.
TEST(Extended, ToDoubleRoundsOnceHalvesToEven) {
    const double dmin = std::numeric_limits<double>::denorm_min();
    const double dmax = std::numeric_limits<double>::max();
    struct Case {
        const char* what;
        extended value;
        double expected;
    } cases[] = {
        {"tie down to even", one + pow2(-53), 1.0},
        {"tie up from odd", one + pow2(-52) + pow2(-53), 1.0 + 0x1p-51},
        {"just above the tie", bits(0x3FFF, integerBit + 0x401), 1.0 + 0x1p-52},
        {"just below the tie", bits(0x3FFF, integerBit + 0x3FF), 1.0},
        {"the rounding carries to a power of two", bits(0x3FFF, allOnes), 2.0},
        {"negative tie", -(one + pow2(-52) + pow2(-53)), -(1.0 + 0x1p-51)},
        {"half the least subnormal ties to zero", pow2(-1075), 0.0},
        {"just above half the least subnormal", bits(0x3BCC, integerBit + 1), dmin},
        {"1.5 least subnormals ties to 2", pow2(-1074) + pow2(-1075), 2 * dmin},
        {"2.5 least subnormals ties to 2", pow2(-1073) + pow2(-1075), 2 * dmin},
        {"below the least normal rounds up to it", pow2(-1022) - pow2(-1080), 0x1p-1022},
        {"far below the subnormals", pow2(-16000), 0.0},
        {"negative underflow keeps the sign", -pow2(-16000), -0.0},
        {"the largest double", extended(dmax), dmax},
        {"half an ulp above the largest overflows", bits(0x43FE, 0xFFFFFFFFFFFFFC00), HUGE_VAL},
        {"just under that stays", bits(0x43FE, 0xFFFFFFFFFFFFFBFF), dmax},
        {"the largest extended", -largest, -HUGE_VAL},
        {"infinity", infinity, HUGE_VAL},
    };
    // sameDouble rather than ==, because the table expects -0.0 for a negative underflow and ==
    // would take +0.0 for it.
    for (const Case& c : cases) EXPECT_TRUE(sameDouble(static_cast<double>(c.value), c.expected)) << c.what;
    EXPECT_TRUE(std::isnan(static_cast<double>(quietNaN)));
}

// Conversion by way of double would round twice. 1 + 2^-24 + 2^-60 lies above the tie and must
// give 1 + 2^-23, but a double drops the 2^-60, leaving an exact tie that then falls to 1.
TEST(Extended, ToFloatRoundsOnceHalvesToEven) {
    const float fmin = std::numeric_limits<float>::denorm_min();
    const float fmax = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        extended value;
        float expected;
    } cases[] = {
        {"tie down to even", one + pow2(-24), 1.0f},
        {"tie up from odd", one + pow2(-23) + pow2(-24), 1.0f + 0x1p-22f},
        {"a sticky bit past the double's precision", one + pow2(-24) + pow2(-60), 1.0f + 0x1p-23f},
        {"half the least subnormal ties to zero", pow2(-150), 0.0f},
        {"1.5 least subnormals ties to 2", pow2(-149) + pow2(-150), 2 * fmin},
        {"below the least normal rounds up to it", pow2(-126) - pow2(-160), 0x1p-126f},
        {"half an ulp above the largest overflows", extended(fmax) + pow2(103), HUGE_VALF},
        {"just under that stays", extended(fmax) + pow2(102), fmax},
        {"-0", extended(-0.0), -0.0f},
    };
    for (const Case& c : cases) EXPECT_TRUE(sameFloat(static_cast<float>(c.value), c.expected)) << c.what;
}

// Results of zero keep the sign of the argument: -0.5 truncates and rounds to -0, while floor
// takes it to -1. Even the least subnormal below zero has floor -1, however little there is to
// drop.
TEST(Extended, WholeNumberRounding) {
    // The row just under 1/2 rules out rounding by adding 1/2 and taking the floor: 1/2 - 2^-65 +
    // 1/2 is a tie that rounds to 1, though the nearest whole number is 0. From 2^63 up the last
    // place is at least 1, so a value such as 2^70 + 2^7 is whole already and must come back
    // unchanged.
    struct Case {
        extended value, floor, trunc, rint;
    } cases[] = {
        {extended(0.5), extended(0.0), extended(0.0), extended(0.0)},
        {extended(-0.5), extended(-1.0), extended(-0.0), extended(-0.0)},
        {extended(1.5), extended(1.0), extended(1.0), extended(2.0)},
        {extended(-1.5), extended(-2.0), extended(-1.0), extended(-2.0)},
        {extended(2.5), extended(2.0), extended(2.0), extended(2.0)},
        {extended(-2.5), extended(-3.0), extended(-2.0), extended(-2.0)},
        {extended(0.7), extended(0.0), extended(0.0), extended(1.0)},
        {extended(-0.7), extended(-1.0), extended(-0.0), extended(-1.0)},
        {bits(0x3FFD, allOnes), extended(0.0), extended(0.0), extended(0.0)},  // just under 1/2
        {bits(0x3FFE, integerBit + 1), extended(0.0), extended(0.0), extended(1.0)},  // just over 1/2
        {-leastSubnormal, extended(-1.0), extended(-0.0), extended(-0.0)},
        {extended(-0.0), extended(-0.0), extended(-0.0), extended(-0.0)},
        {extended(9999.99), extended(9999.0), extended(9999.0), extended(10000.0)},
        // 2^62 + 1/2 and 2^63 - 1/2 use all 64 bits; the latter ties up to 2^63.
        {pow2(62) + pow2(-1), pow2(62), pow2(62), pow2(62)},
        {-(pow2(62) + pow2(-1)), -(pow2(62) + one), -pow2(62), -pow2(62)},
        {bits(0x403D, allOnes), bits(0x403D, allOnes - 1), bits(0x403D, allOnes - 1), pow2(63)},
        {-bits(0x403D, allOnes), -pow2(63), -bits(0x403D, allOnes - 1), -pow2(63)},
        {pow2(70) + pow2(7), pow2(70) + pow2(7), pow2(70) + pow2(7), pow2(70) + pow2(7)},
        {-infinity, -infinity, -infinity, -infinity},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameValue(floor(c.value), c.floor)) << "floor of " << describe(c.value);
        EXPECT_TRUE(sameValue(trunc(c.value), c.trunc)) << "trunc of " << describe(c.value);
        EXPECT_TRUE(sameValue(rint(c.value), c.rint)) << "rint of " << describe(c.value);
    }
    EXPECT_TRUE(isnan(floor(quietNaN)) && isnan(trunc(quietNaN)) && isnan(rint(quietNaN)));
    // Only the sign bit may change, for zero and infinity as for other values.
    EXPECT_TRUE(sameValue(fabs(extended(-0.0)), extended(0.0)));
    EXPECT_TRUE(sameValue(fabs(-infinity), infinity));
}

// Halving the exponent needs it even, so an odd one lends a factor of 2 to the significand: 2^-3 =
// 2 · 2^-4 has the root sqrt(2) · 2^-2, with the same significand as the root of 2.
TEST(Extended, SquareRootIsCorrectlyRounded) {
    // The rows near 1 and near 4 sit beside midpoints. The root of 1 + 2^-63 is 1 + 2^-64 less
    // about 2^-129, a trace below the tie, so it must go down to 1; a root estimated without its
    // remainder could take this for a tie or go up.
    struct Case {
        const char* what;
        extended value, expected;
    } cases[] = {
        {"a square", extended(6.25), extended(2.5)},
        {"2", extended(2.0), bits(0x3FFF, 0xB504F333F9DE6484)},
        {"an odd power of two", pow2(-3), bits(0x3FFD, 0xB504F333F9DE6484)},
        {"the largest significand below 4", bits(0x4000, allOnes), bits(0x3FFF, allOnes)},
        {"just above 1", oneAnd(1), one},
        {"just above 1 by two", oneAnd(2), oneAnd(1)},
        {"a subnormal", bits(0x0000, 8), pow2(-8221)},
        {"the largest, just below a midpoint", largest, bits(0x5FFE, allOnes)},
        {"-0", extended(-0.0), extended(-0.0)},
        {"+0", extended(0.0), extended(0.0)},
        {"infinity", infinity, infinity},
        {"a negative number", extended(-1e-300), quietNaN},
        {"-infinity", -infinity, quietNaN},
    };
    for (const Case& c : cases) EXPECT_TRUE(sameValue(sqrt(c.value), c.expected)) << c.what;
}

// The root in doubles, where it settles, against the root in whole numbers: doubles at
// random over the range it takes, squares and their neighbours, powers of two (a root that
// may leave r's binade) and the edges of its range.
TEST(Extended, SquareRootInDoublesIsTheRootInWholeNumbers) {
    std::vector<double> values;
    for (int k = -905; k <= 905; ++k) values.push_back(std::ldexp(1.0, k));
    // k grows by about a third each time, so a few dozen squares cover whole roots up to 1e8. The
    // neighbours of a square have roots a little to either side of the whole number, where an
    // estimate can settle on the wrong side.
    for (double k = 1; k < 1e8; k = k * 1.37 + 1) {
        double square = std::floor(k) * std::floor(k);
        values.insert(values.end(), {square, std::nextafter(square, 0.0), std::nextafter(square, 1e300)});
    }
    std::mt19937_64 random(8);
    std::uniform_real_distribution<double> unit(0.5, 1.0);
    std::uniform_int_distribution<int> scale(-905, 905);
    // Every third value is spread over the full range of exponents. The others use -i % 40, which
    // runs from 0 down to -39, and so lie between 2^-40 and 1.
    for (int i = 0; i < 300000; ++i) values.push_back(std::ldexp(unit(random), i % 3 == 0 ? scale(random) : -i % 40));
    int decided = 0;
    for (double d : values) {
        const extended v(d);
        const extended_detail::Unpacked u = extended_detail::unpack(v);
        const extended expected = extended_detail::squareRootInIntegers(u);
        // An empty result means that doubles could not settle the rounding, which is allowed; a
        // wrong result is not. sqrt itself is compared for every value, so the handover to whole
        // numbers is covered too.
        if (std::optional<extended> fast = extended_detail::squareRootInDoubles(u)) {
            ++decided;
            ASSERT_TRUE(sameValue(*fast, expected)) << "sqrt in doubles of " << describe(v);
        }
        ASSERT_TRUE(sameValue(sqrt(v), expected)) << "sqrt of " << describe(v);
    }
    if (kDoubleOperationsRoundOnce) {
        // A correct quick path that nearly always declined would pass the comparisons above, so
        // the share it settles is checked as well.
        EXPECT_GT(decided, static_cast<int>(values.size()) * 99 / 100);
    } else {
        EXPECT_EQ(decided, 0);  // the x87's wider doubles leave it to the whole numbers
    }
    // Not a double: the last bits of the significand set.
    EXPECT_FALSE(extended_detail::squareRootInDoubles(extended_detail::unpack(oneAnd(1))));
}

// Cosine is even and sine odd, so the row for -1 repeats the cosine of 1 and flips only the sign
// bit of the sine. At 2^-32 the sine falls short of its argument by 2^-96/6, less than half of the
// last place 2^-96 just below it, so it rounds back to the argument.
TEST(Extended, CosineAndSineAreCorrectlyRounded) {
    struct Case {
        const char* what;
        extended value, cosine, sine;
    } cases[] = {
        {"1", one, bits(0x3FFE, 0x8A51407DA8345C92), bits(0x3FFE, 0xD76AA47848677021)},
        {"-1", -one, bits(0x3FFE, 0x8A51407DA8345C92), bits(0xBFFE, 0xD76AA47848677021)},
        {"1/2", pow2(-1), bits(0x3FFE, 0xE0A94032DBEA7CEE), bits(0x3FFD, 0xF57743A2582F7F44)},
        // cos(2^-32) = 1 - 2^-65 + 2^-130/24: just above the midpoint below 1.
        {"just above a midpoint", pow2(-32), one, pow2(-32)},
        // cos(2^-32 (1 + 2^-63)) = 1 - 2^-65 - 2^-127 + ...: just below it.
        {"just below a midpoint", bits(0x3FDF, integerBit + 1), bits(0x3FFE, allOnes), bits(0x3FDF, integerBit + 1)},
        {"a subnormal", -leastSubnormal, one, -leastSubnormal},
        {"+0", extended(0.0), one, extended(0.0)},
        {"-0", extended(-0.0), one, extended(-0.0)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameValue(cos(c.value), c.cosine)) << "cos of " << c.what;
        EXPECT_TRUE(sameValue(sin(c.value), c.sine)) << "sin of " << c.what;
        // -0 compares equal to 0, so both zero rows are left out and the wide series is called
        // only with nonzero arguments.
        if (c.value != extended(0.0)) {
            // The 256-bit series, which the 128-bit one hands the closest calls to.
            EXPECT_TRUE(sameValue(extended_detail::wideCos(c.value), c.cosine)) << "wide cos of " << c.what;
            EXPECT_TRUE(sameValue(extended_detail::wideSin(c.value), c.sine)) << "wide sin of " << c.what;
        }
    }
    for (extended v : {infinity, -infinity, quietNaN}) {
        EXPECT_TRUE(isnan(cos(v)));
        EXPECT_TRUE(isnan(sin(v)));
    }
}

TEST(ExtendedDeathTest, CosineAndSineRefuseArgumentsAboveOne) {
    // The least value above 1, so the limit is tested at its very edge: 1 itself is accepted.
    const extended justAboveOne = oneAnd(1);
#ifdef NDEBUG
    // With NDEBUG defined a refused argument gives NaN; without it the process ends with a
    // message. EXPECT_DEATH runs the call in a child process and matches its error output, so the
    // test program itself goes on.
    EXPECT_TRUE(isnan(cos(justAboveOne)));
    EXPECT_TRUE(isnan(sin(-pow2(3))));
#else
    EXPECT_DEATH(cos(justAboveOne), "cos of extended");
    EXPECT_DEATH(sin(-pow2(3)), "sin of extended");
#endif
}

// A rounding that not even the 256-bit series decides (none is known) is refused with an
// exception naming the function and the argument, for the program to end by; never an
// abort, which would leave the display and the terminal taken.
TEST(Extended, AnUndecidableRoundingIsThrownNotAborted) {
    try {
        // Called directly, as no argument is known that leads here. 0.5 is 2^-1, which gives the
        // significand and exponent in the expected text.
        extended_detail::undecidable(extended_detail::unpack(extended(0.5)), "cos");
        ADD_FAILURE() << "returned";
    } catch (const UndecidableRounding& refused) {
        EXPECT_STREQ(refused.what(), "extended cos: cannot round the result for significand "
                                     "8000000000000000 exponent -1");
    }
}

// cos and sin keep the pair of the last x: whichever order they come in, and with other
// arguments between, each must give its own x's value, the same as cosSin and the 256-bit
// series.
TEST(Extended, CosAndSinInAnyOrderAgreeWithCosSin) {
    // 0.3 and -0.3 stand next to each other so that the second loop takes the cosine of one and
    // then the sine of the other. A kept pair looked up by magnitude alone would return that sine
    // with the wrong sign.
    const extended xs[] = {pow2(-1), extended(0.3), extended(-0.3), pow2(-40), extended(0.75), one};
    // The wide functions are the reference here because they are called apart from cos and sin,
    // whose kept pair is what is under test.
    auto expectPair = [](extended x, extended c, extended s, const char* how) {
        EXPECT_TRUE(sameValue(c, extended_detail::wideCos(x))) << how << " cos " << describe(x);
        EXPECT_TRUE(sameValue(s, extended_detail::wideSin(x))) << how << " sin " << describe(x);
    };
    for (extended x : xs) {
        extended c, s;
        cosSin(x, c, s);
        expectPair(x, c, s, "cosSin");
        c = cos(x);
        s = sin(x);
        expectPair(x, c, s, "cos then sin");
        // Changing to -x forces a new pair, this time with sin asking first, so each function is
        // seen both filling the pair and reading it.
        s = sin(-x);
        c = cos(-x);
        expectPair(-x, c, s, "sin then cos");
    }
    for (std::size_t i = 0; i + 1 < std::size(xs); ++i) {
        // If sin trusted the pair that cos has just left, it would return the sine of xs[i]. The
        // two initialisers run in the order written, so cos does come first.
        extended c = cos(xs[i]), s = sin(xs[i + 1]);  // a different x each time
        EXPECT_TRUE(sameValue(c, extended_detail::wideCos(xs[i]))) << describe(xs[i]);
        EXPECT_TRUE(sameValue(s, extended_detail::wideSin(xs[i + 1]))) << describe(xs[i + 1]);
    }
    extended c, s;
    // 0 and -0 compare equal, yet their sines differ in sign, so a kept pair for one must not
    // answer for the other.
    cosSin(extended(0.0), c, s);
    EXPECT_TRUE(sameValue(c, one) && sameValue(s, extended(0.0)));
    cosSin(extended(-0.0), c, s);
    EXPECT_TRUE(sameValue(c, one) && sameValue(s, extended(-0.0)));
    cosSin(quietNaN, c, s);
    EXPECT_TRUE(isnan(c) && isnan(s));
    cosSin(-infinity, c, s);
    EXPECT_TRUE(isnan(c) && isnan(s));
}

// Ziv's test rounds value ± error once when it can: its answer must always be the
// roundings of the two ends, with the bits below the significand just inside and just
// outside the error from zero, the half and the next unit, and values in several binades.
TEST(Extended, ZivTestGivesTheRoundingsOfBothEnds) {
    using extended_detail::U128;
    const std::uint64_t half = integerBit;
    const std::uint64_t error = 1000;
    // Each group straddles a limit by one unit. With an error of 1000, below = 999 lets the low
    // end drop under the significand and 1001 does not; half - 999 lets the high end pass the
    // half; allOnes - 999 is 2^64 - 1000, from which the error just reaches the next unit.
    const std::uint64_t belows[] = {0, 1, 999, 1000, 1001, 5000, half - 1001, half - 1000, half - 999, half, half + 999,
                                    half + 1000, half + 1001, allOnes - 1000, allOnes - 999, allOnes - 998, allOnes};
    for (int shift = 0; shift <= 7; ++shift) {
        // integerBit with nothing below it makes the low end fall into the binade beneath, where
        // the last place is half as wide. The odd and even significands send ties in different
        // directions.
        for (std::uint64_t significand : {integerBit, integerBit | 1, allOnes, std::uint64_t{0xC90FDAA22168C234}}) {
            for (std::uint64_t below : belows) {
                // value · 2^shift has the given significand and bits below it.
                const U128 value = extended_detail::shiftRightJam(U128{significand, below}, shift);
                // Patterns with ones in the shifted-out bits cannot be built exactly and are
                // passed over. A shift of 3 keeps 1000 = 8 · 125 but not 999, and from a shift of
                // 4 on only 0 and half remain.
                if (!(extended_detail::shiftLeft(value, shift) == U128{significand, below})) continue;  // lost bits
                for (bool negative : {false, true}) {
                    const extended_detail::Bounds b = extended_detail::roundInterval(negative, value, error);
                    // low and high are ordered by magnitude, not by signed value: the error is
                    // taken from or added to the magnitude and the sign is applied to both. The
                    // error counts units of value's own last place, whatever the shift.
                    const extended low = extended_detail::roundToExtended(negative, 0, value - U128{0, error});
                    const extended high = extended_detail::roundToExtended(negative, 0, value + U128{0, error});
                    EXPECT_TRUE(sameValue(b.low, low)) << shift << " " << std::hex << significand << " " << below;
                    EXPECT_TRUE(sameValue(b.high, high)) << shift << " " << std::hex << significand << " " << below;
                }
            }
        }
    }
}

#ifdef EXTENDED_TEST_X87
// A few thousand random operands against the x87 itself; the long test runs millions.
TEST(ExtendedAgainstX87, RandomOperands) {
    expectRandomOperandsSameAsX87(20240601, 20000);
}
#endif

#ifdef EXTENDED_TEST_QUADMATH
TEST(ExtendedAgainstBinary128, RandomCosineAndSine) {
    ExtendedOperands operands(7);
    for (int i = 0; i < 2000; ++i) {
        extended x = operands.nextTrigArgument();
        extended expected;
        // The reference is used only where roundBinary128 can tell which way the value rounds;
        // otherwise expected is not read.
        if (roundBinary128(cosq(toBinary128(x)), expected)) {
            ASSERT_TRUE(sameValue(cos(x), expected)) << "cos " << describe(x);
            ASSERT_TRUE(sameValue(extended_detail::wideCos(x), expected)) << "wide cos " << describe(x);
        }
        if (roundBinary128(sinq(toBinary128(x)), expected)) {
            ASSERT_TRUE(sameValue(sin(x), expected)) << "sin " << describe(x);
            ASSERT_TRUE(sameValue(extended_detail::wideSin(x), expected)) << "wide sin " << describe(x);
        }
    }
}

// The table of knots against binary128: within a few of its ulps, far inside the 2^-126
// the error bound of the first pass counts on.
TEST(ExtendedAgainstBinary128, KnotTableHoldsCosAndSinOfTheKnots) {
    // The high word counts units of 2^-63 and the low word units of 2^-127, so 1 is a high word of
    // 2^63. Both conversions are exact, but their sum is rounded to the 113 bits of binary128.
    auto value = [](extended_detail::U128 v) {  // v · 2^-127
        return ldexpq(static_cast<__float128>(v.hi), -63) + ldexpq(static_cast<__float128>(v.lo), -127);
    };
    // Near 1 the steps of binary128 are about 2^-113, so the comparison is made at 2^-110 and not
    // at the table's last place.
    const __float128 tolerance = ldexpq(1, -110);
    // The knots are k/64 from 0 to 1 with both ends included, 65 entries, and k/64 is exact in
    // binary128.
    for (int k = 0; k <= 64; ++k) {
        extended_detail::KnotEntry entry = extended_detail::knotEntry(k);
        __float128 a = static_cast<__float128>(k) / 64;
        EXPECT_LT(fabsq(value(entry.cos) - cosq(a)), tolerance) << "cos of knot " << k;
        EXPECT_LT(fabsq(value(entry.sin) - sinq(a)), tolerance) << "sin of knot " << k;
    }
}

// The rests' cos and sin, whose series sum all but their first terms in 64-bit words,
// against binary128 over the whole range of the rest: within the bounds the first pass counts
// on (2^34 + 2^15 and 2^26 + 1 of 2^-127), and not by chance far inside one that is too wide.
TEST(ExtendedAgainstBinary128, RestsCosAndSinAreWithinTheirBounds) {
    auto value = [](extended_detail::U128 v) {  // v · 2^-127
        return ldexpq(static_cast<__float128>(v.hi), -63) + ldexpq(static_cast<__float128>(v.lo), -127);
    };
    // The added 2^-112 allows for the rounding of binary128 itself. It is 2^15 units of 2^-127:
    // small beside the 2^34 allowed for cos and the 2^26 for sin.
    const __float128 cosBound = ldexpq(1, 34 - 127) + ldexpq(1, 15 - 127) + ldexpq(1, -112);
    const __float128 sinBound = ldexpq(1, 26 - 127) + ldexpq(1, -112);
    // r · 2^127 from 0 up to 2^120 (r = 2^-7): the ends, the powers of two, random rests.
    std::vector<extended_detail::U128> rests{{}};
    for (int j = 0; j <= 120; ++j) rests.push_back(extended_detail::shiftLeft({0, 1}, j));
    std::mt19937_64 random(21);
    // Shifting the high word right by 8 keeps it below 2^56, so r · 2^127 stays below 2^120 and r
    // below 2^-7, half the distance between knots.
    for (int i = 0; i < 20000; ++i) rests.push_back({random() >> 8, random()});
    __float128 worstCos = 0, worstSin = 0;
    for (extended_detail::U128 r : rests) {
        const __float128 exact = value(r);
        extended_detail::ReducedCosSin got = extended_detail::reducedCosSin(r);
        const __float128 cosError = fabsq(value(got.cos) - cosq(exact)), sinError = fabsq(value(got.sin) - sinq(exact));
        ASSERT_LT(cosError, cosBound) << "cos of the rest " << r.hi << ":" << r.lo;
        ASSERT_LT(sinError, sinBound) << "sin of the rest " << r.hi << ":" << r.lo;
        worstCos = std::max(worstCos, cosError);
        worstSin = std::max(worstSin, sinError);
    }
    // These two look from the other side: a bound much wider than the real error would still hold,
    // but would make the first pass decline cases it could decide. A change to the series can
    // therefore fail here by becoming more accurate, and the bounds then need working out again.
    EXPECT_GT(worstCos, cosBound / 64) << "the bound on cos is far wider than needed";
    EXPECT_GT(worstSin, ldexpq(1, -127)) << "sin of the rest should not be exact";
}

// Arguments at the knots, at the midpoints between them (where the rest r is largest) and
// a few ulps to either side, both signs: cos, sin, cosSin and the first pass alone where it
// decides, against binary128 and the 256-bit series.
TEST(ExtendedAgainstBinary128, CosineAndSineAtKnotsAndMidpoints) {
    // Even values of half give the knots, as 2/128 = 1/64, and odd ones the midpoints, as 3/128
    // lies between 1/64 and 2/64. The quotient is exact in double.
    for (int half = 2; half <= 128; ++half) {
        const extended centre(half / 128.0);
        // The centre is positive, so its sign bit is clear and signExponent is the biased exponent
        // alone. For the centre 1 this gives 2^(16383 - 16383 - 63) = 2^-63.
        const extended ulp = pow2(static_cast<int>(centre.signExponent()) - 16383 - 63);
        for (int steps = -3; steps <= 3; ++steps) {
            extended x = centre + extended(steps) * ulp;
            // Only steps above the last centre, 1, are dropped here; cos and sin do not accept
            // them.
            if (x > one) continue;
            for (extended v : {x, -x}) {
                extended c, s;
                cosSin(v, c, s);
                const extended wideC = extended_detail::wideCos(v), wideS = extended_detail::wideSin(v);
                EXPECT_TRUE(sameValue(c, wideC)) << "cosSin cos " << describe(v);
                EXPECT_TRUE(sameValue(s, wideS)) << "cosSin sin " << describe(v);
                EXPECT_TRUE(sameValue(cos(v), wideC)) << "cos " << describe(v);
                EXPECT_TRUE(sameValue(sin(v), wideS)) << "sin " << describe(v);
                extended narrow = extended_detail::narrowCos(v);
                // The first pass answers NaN when it cannot decide. The arguments here are finite
                // and at most 1 in magnitude, so NaN does not stand for a result.
                if (!isnan(narrow)) {
                    EXPECT_TRUE(sameValue(narrow, wideC)) << "narrow cos " << describe(v);
                }
                narrow = extended_detail::narrowSin(v);
                if (!isnan(narrow)) {
                    EXPECT_TRUE(sameValue(narrow, wideS)) << "narrow sin " << describe(v);
                }
                extended expected;
                if (roundBinary128(cosq(toBinary128(v)), expected)) {
                    EXPECT_TRUE(sameValue(c, expected)) << describe(v);
                }
                if (roundBinary128(sinq(toBinary128(v)), expected)) {
                    EXPECT_TRUE(sameValue(s, expected)) << describe(v);
                }
            }
        }
    }
}

// Random arguments from 2^-6 up, where the knots are used, through cosSin and the first
// pass alone; the first pass must decide nearly all of them by itself.
TEST(ExtendedAgainstBinary128, RandomCosineAndSineNearKnots) {
    ExtendedOperands operands(11);
    int narrowDecided = 0;
    const int count = 4000;
    for (int i = 0; i < count; ++i) {
        extended x = operands.nextKnotArgument();
        extended c, s;
        expectCosSinAgreeWithOracles(x, c, s);
        // A fatal assertion inside a helper leaves only the helper, so the loop has to stop itself
        // before it repeats the same failure thousands of times.
        if (::testing::Test::HasFailure()) return;
        extended narrowC = extended_detail::narrowCos(x), narrowS = extended_detail::narrowSin(x);
        // An argument counts as decided only when the first pass settles both functions.
        if (!isnan(narrowC) && !isnan(narrowS)) {
            ++narrowDecided;
            ASSERT_TRUE(sameValue(narrowC, c)) << "narrow cos " << describe(x);
            ASSERT_TRUE(sameValue(narrowS, s)) << "narrow sin " << describe(x);
        }
    }
    // More than count - 2 means that at most one argument in the 4000 may be left to the wide
    // series.
    EXPECT_GT(narrowDecided, count - 2);
}
#endif

}  // namespace

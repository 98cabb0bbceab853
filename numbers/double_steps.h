#pragma once
// Steps that take doubles, form their result with a 64-bit significand and round it once
// more. Each first tries plain double arithmetic, and keeps its answer only where the
// reason given beside it shows the bits are those of the extended steps; everywhere else,
// rarely, it does the extended steps themselves. The ...InDoubles forms are the first try
// alone (nullopt where it cannot tell), for the tests.
#include "numbers/extended.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

// The first tries count on every double operation being one IEEE operation, rounded once
// to double: no fused multiply-adds (the build has -ffp-contract=off) and no wider
// intermediates. Where a CPU keeps those (the x87 of 32-bit x86), they leave it to extended.
inline constexpr bool kDoubleOperationsRoundOnce = FLT_EVAL_METHOD == 0;

namespace double_steps_detail {

// The biased exponent field, read as 1 for zeros and subnormals: 2^(field - 1075) is then
// the place of the lowest bit a nonzero value can have, and 2^(field - 1023) bounds its top.
inline int exponentField(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    int field = static_cast<int>((bits >> 52) & 0x7FF);
    return field == 0 ? 1 : field;
}

} // namespace double_steps_detail

// The signed fractional part of a + b, as the extended steps s = a + b, s - (s truncated
// toward zero), rounded to double.
inline std::optional<double> fractionOfSumInDoubles(double a, double b) {
    using double_steps_detail::exponentField;
    if (!kDoubleOperationsRoundOnce) return std::nullopt;
    // The sum exactly, as high + low (Knuth's two-sum, exact for any finite a and b).
    double high = a + b;
    double bPart = high - a;
    double low = (a - (high - bPart)) + (b - bPart);
    if (!(std::fabs(high) < 0x1p52)) return std::nullopt; // large, infinite or NaN
    // s is the exact sum if that fits 64 bits: its top bit is at most that of high, and its
    // lowest at least the lower of the lowest places of a and b.
    int lowestField = exponentField(a) < exponentField(b) ? exponentField(a) : exponentField(b);
    if (low != 0 && exponentField(high) - lowestField > 64 - 53) return std::nullopt;
    // The whole part of the exact sum: that of high, one nearer zero where high is whole
    // and low points back toward zero (high is not zero, as low is not then).
    double whole = static_cast<double>(static_cast<std::int64_t>(high));
    if (high == whole && low != 0) {
        if (high > 0 && low < 0) whole -= 1;
        if (high < 0 && low > 0) whole += 1;
    }
    // high - whole is exact (a fraction of high, or ±1 from a whole high), so the one
    // rounding of the last addition is that of the exact s minus its whole part.
    return (high - whole) + low;
}

inline double fractionOfSum(double a, double b) {
    if (std::optional<double> fast = fractionOfSumInDoubles(a, b)) return *fast;
    extended s = extended(a) + extended(b);
    return static_cast<double>(s - trunc(s));
}

// The whole number nearest (value - origin) x scale, halves to even, as the extended steps
// rint((value - origin) x scale), the difference and the product each rounded to extended.
inline std::optional<double> nearestWholeOfScaledInDoubles(double value, double origin, double scale) {
    if (!kDoubleOperationsRoundOnce) return std::nullopt;
    double product = (value - origin) * scale;
    if (!(std::fabs(product) < 0x1p31)) return std::nullopt; // large, infinite or NaN
    // The two double roundings are each within 2^-53 of their value and the two extended
    // ones within 2^-64, an underflowing product within 2^-1074 more: product lies within
    // 2^-51 |product| + 2^-1074 of the extended product. Farther than that from a half,
    // both have the same nearest whole number; nearer, the extended steps decide.
    std::int64_t whole = static_cast<std::int64_t>(product);
    double fraction = product - static_cast<double>(whole); // exact
    double margin = std::fabs(product) * 0x1p-48 + 0x1p-60;
    if (!(std::fabs(std::fabs(fraction) - 0.5) > margin)) return std::nullopt;
    whole += int(fraction > 0.5) - int(fraction < -0.5); // without branches the CPU cannot foresee
    return whole == 0 ? std::copysign(0.0, product) : static_cast<double>(whole); // rint keeps zero's sign
}

inline double nearestWholeOfScaled(double value, double origin, double scale) {
    if (std::optional<double> fast = nearestWholeOfScaledInDoubles(value, origin, scale)) return *fast;
    return static_cast<double>(rint((extended(value) - extended(origin)) * extended(scale)));
}

#pragma once
// The program's number types. Every stored value has one of the first two types;
// `extended` is the 64-bit-significand type in which intermediate results are formed
// before they are rounded into a stored `single` or `double`.
#include <cmath>
#include <cstdint>

using single = float;
using extended = long double;

static_assert(sizeof(single) == 4, "single must be IEEE binary32");
static_assert(sizeof(double) == 8, "double must be IEEE binary64");

// Nearest whole number, halves to even (the default rounding mode, which the program never
// changes). rint gives the same value as nearbyint without saving and restoring the
// floating-point environment, which made nearbyint the dearest step of every point drawn.
inline extended roundHalfEven(extended v) {
    return std::rint(v);
}

// Largest whole number not above v.
inline extended roundDown(extended v) {
    return std::floor(v);
}

// Whole part, toward zero.
inline extended truncateTowardZero(extended v) {
    return std::trunc(v);
}

// Widen a single to double without change: how the program's single constants are held.
inline double widen(single v) {
    return static_cast<double>(v);
}

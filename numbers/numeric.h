#pragma once
// The program's number types. Every stored value has one of the first two types;
// `extended` is the 64-bit-significand type in which intermediate results are formed
// before they are rounded into a stored `single` or `double`. It is computed in software,
// so the same cheque gives the same pattern on every CPU and compiler.
#include "numbers/extended.h"

#include <limits>

using single = float;

static_assert(std::numeric_limits<single>::is_iec559 && sizeof(single) == 4 &&
                  std::numeric_limits<single>::digits == 24,
              "single must be IEEE binary32");
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8 &&
                  std::numeric_limits<double>::digits == 53,
              "double must be IEEE binary64");

// Nearest whole number, halves to even.
inline extended roundHalfEven(extended v) {
    return rint(v);
}

// Largest whole number not above v.
inline extended roundDown(extended v) {
    return floor(v);
}

// Whole part, toward zero.
inline extended truncateTowardZero(extended v) {
    return trunc(v);
}

// Widen a single to double without change: how the program's single constants are held.
inline double widen(single v) {
    return static_cast<double>(v);
}

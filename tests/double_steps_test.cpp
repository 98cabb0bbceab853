// The double-arithmetic first tries of numbers/double_steps.h against the extended steps
// they stand for, to the bit: the pattern's own sums, random and edge operands, and for the
// pixel mapping the window's points, the viewport's edges and the rounding halves.
#include "numbers/double_steps.h"
#include "numbers/numeric.h"
#include "pattern/pattern_drawing.h"
#include "pattern/pattern_params.h"
#include "pattern/pattern_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Same bits, or both NaN.
bool same(double a, double b) {
    return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b));
}

std::string show(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

double extendedFraction(double a, double b) {
    extended s = extended(a) + extended(b);
    return static_cast<double>(s - truncateTowardZero(s));
}

double extendedNearestWhole(double value, double origin, double scale) {
    return static_cast<double>(roundHalfEven((extended(value) - extended(origin)) * extended(scale)));
}

struct Tally {
    long cases = 0, decided = 0, wrong = 0;
};

// The first tries settle nearly every case, where double operations round once; elsewhere
// they leave every case to extended.
void expectMostlyDecided(long decided, long cases) {
    if (kDoubleOperationsRoundOnce) {
        EXPECT_GT(decided, cases * 99 / 100) << "the first try should settle nearly every case";
    } else {
        EXPECT_EQ(decided, 0);
    }
}

// Checks both the first try (where it decides) and the whole step against the reference;
// `what` names the operands of a failure.
template <class Fast, class Whole, class Reference, class What>
void check(Tally& tally, Fast fast, Whole whole, Reference reference, What what) {
    double expected = reference();
    std::optional<double> first = fast();
    ++tally.cases;
    if (first) {
        ++tally.decided;
        if (!same(*first, expected)) {
            ++tally.wrong;
            ADD_FAILURE() << what() << ": first try " << show(*first) << ", extended " << show(expected);
        }
    }
    double result = whole();
    if (!same(result, expected)) {
        ++tally.wrong;
        ADD_FAILURE() << what() << ": " << show(result) << ", extended " << show(expected);
    }
}

void checkFraction(Tally& tally, double a, double b) {
    check(
        tally, [&] { return fractionOfSumInDoubles(a, b); }, [&] { return fractionOfSum(a, b); },
        [&] { return extendedFraction(a, b); }, [&] { return "fraction of " + show(a) + " + " + show(b); });
}

void checkNearestWhole(Tally& tally, double value, double origin, double scale) {
    check(
        tally, [&] { return nearestWholeOfScaledInDoubles(value, origin, scale); },
        [&] { return nearestWholeOfScaled(value, origin, scale); },
        [&] { return extendedNearestWhole(value, origin, scale); },
        [&] {
            char text[128];
            std::snprintf(text, sizeof text, "(%a - %a) x %a", value, origin, scale);
            return std::string(text);
        });
}

TEST(DoubleSteps, FractionOfSumOverThePatternsOwnSums) {
    // Every sum of the longest cheque's sweep, as the map meets them.
    ChequeDetails details; // the longest sweep: 2293 passes of 30 iterations
    details.validationCode = 75;
    details.amount = 7453 + widen(0.84f);
    PatternParams params = fixedPatternParams();
    derivePatternRange(details, params);
    Tally tally;
    double x = 0;
    forEachSweepValue(params, [&](double a) {
        double y = a;
        for (int i = 0; i < 30; ++i) {
            checkFraction(tally, x, y);
            MapPoint next = iterateVirethMap(x, y);
            x = next.x;
            y = next.y;
        }
    });
    EXPECT_EQ(tally.wrong, 0);
    EXPECT_GT(tally.cases, 60000);
    expectMostlyDecided(tally.decided, tally.cases);
}

TEST(DoubleSteps, FractionOfSumOverRandomAndEdgeOperands) {
    Tally tally;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double edges[] = {0.0,  -0.0, 1.0,  -1.0, 0.5,   -0.5,   2.0,    -3.0,   0x1p-11, -0x1p-12,
                            0x1p-53, 0x1p-64, -0x1p-70, 0x1p52, -0x1p52, 0x1p53 + 2, 0x1p62, tiny,
                            -tiny, 0x1p-1022, 1 - 0x1p-53, -(1 - 0x1p-53), 1 + 0x1p-52, inf, -inf, nan,
                            std::numeric_limits<double>::max()};
    for (double a : edges) {
        for (double b : edges) checkFraction(tally, a, b);
    }
    // Whole numbers and a small remainder on either side: the whole part of the exact sum
    // is not that of its rounding to double.
    for (double whole : {1.0, -1.0, 2.0, -7.0, 1048576.0}) {
        for (double rest : {0x1p-53, -0x1p-53, 0x1p-60, -0x1p-60, 0x1p-64, -0x1p-66, 0x1p-75, -0x1p-75})
            checkFraction(tally, whole, rest);
    }
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(-80, 60);
    for (int i = 0; i < 200000; ++i) {
        checkFraction(tally, std::ldexp(unit(random), scale(random)), std::ldexp(unit(random), scale(random)));
        checkFraction(tally, unit(random), 1.47 * unit(random)); // the map's own ranges
    }
    EXPECT_EQ(tally.wrong, 0);
}

// The mapping as the screen does it for the cheque area: x from the window's left edge over
// 583 pixel steps, y from its top over 212.
struct Axis {
    double origin, scale;
    int steps;
};

Axis axis(single low, single high, int steps) {
    double scale = static_cast<double>(extended(steps) / (extended(widen(high)) - extended(widen(low))));
    return {widen(low), scale, steps};
}

TEST(DoubleSteps, NearestWholeOverTheWindowEdgesAndHalves) {
    Tally tally;
    for (Axis a : {axis(-1.2f, 1.2f, 583), axis(-0.8f, 0.8f, 212), axis(-1.2f, 1.2f, 639),
                   axis(-0.8f, 0.8f, 479)}) {
        for (int k = -2; k <= a.steps + 2; ++k) {
            // The singles around the logical place of pixel k and of the half beyond it.
            for (double place : {double(k), k + 0.5}) {
                single near = static_cast<single>(a.origin + place / a.scale);
                single v = near;
                for (int step = 0; step < 6; ++step) v = std::nextafter(v, -2.0f);
                for (int step = 0; step < 13; ++step, v = std::nextafter(v, 2.0f))
                    checkNearestWhole(tally, widen(v), a.origin, a.scale);
            }
        }
    }
    EXPECT_EQ(tally.wrong, 0);
    expectMostlyDecided(tally.decided, tally.cases);
}

TEST(DoubleSteps, NearestWholeOverRandomAndEdgeOperands) {
    Tally tally;
    // Exact halves go to even, and zero keeps its sign, with no window (origin 0, scale 1).
    for (double v : {0.5, -0.5, 1.5, 2.5, -2.5, 3.5, 0.0, -0.0, -0.25, double(0.49999997f), double(1e-45f), 0x1p31, -0x1p31,
                     0x1p31 - 0.5, 1e30, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        checkNearestWhole(tally, v, 0.0, 1.0);
        checkNearestWhole(tally, -v, 0.0, 1.0);
    }
    // A product that is a half only in extended: (value - origin) x scale a hair off k + 1/2.
    for (double offset : {0x1p-60, -0x1p-60, 0x1p-52, -0x1p-52, 0x1p-45})
        checkNearestWhole(tally, 3 + 0.5 + offset, 0.0, 1.0);
    // Products whose double rounding falls on the other side of a half from the extended one.
    const struct {
        double value, origin, scale;
    } straddling[] = {
        {0x1.09217c14aea4fp+3, 0x1.db9a3d0d665ep-3, 0x1.797e71f020388p+2},
        {0x1.cbd62fc0361cfp+0, 0x1.ea87158270c72p-2, 0x1.6c685db9db3ep+2},
        {0x1.080a8233b80ddp+0, 0x1.c25b975ee26p-10, 0x1.940110913fe2ep+2},
        {0x1.4b96503af718fp+1, 0x1.58e32338a3d88p-3, 0x1.64b63f249a40ep+2},
    };
    for (const auto& c : straddling) {
        checkNearestWhole(tally, c.value, c.origin, c.scale);
        if (kDoubleOperationsRoundOnce) {
            EXPECT_NE(std::rint((c.value - c.origin) * c.scale), extendedNearestWhole(c.value, c.origin, c.scale));
        }
    }
    checkNearestWhole(tally, 1.0, 0.0, 0x1p-1074); // an underflowing product
    checkNearestWhole(tally, 0x1p-1074, -0x1p-1074, 0.75);
    std::mt19937_64 random(34);
    std::uniform_real_distribution<double> wide(-1.5, 1.5);
    Axis axes[] = {axis(-1.2f, 1.2f, 583), axis(-0.8f, 0.8f, 212), axis(-3.0f, 17.5f, 639),
                   axis(0.0f, 1e-3f, 479)};
    long windowCases = 0, windowDecided = 0;
    for (int i = 0; i < 200000; ++i) {
        for (const Axis& a : axes) {
            Tally one;
            checkNearestWhole(one, widen(static_cast<single>(wide(random))), a.origin, a.scale);
            tally.wrong += one.wrong;
            windowCases += one.cases;
            windowDecided += one.decided;
        }
        checkNearestWhole(tally, std::ldexp(wide(random), 40 - i % 120), wide(random),
                          std::ldexp(wide(random), 20 - i % 60));
    }
    EXPECT_EQ(tally.wrong, 0);
    expectMostlyDecided(windowDecided, windowCases);
}

} // namespace

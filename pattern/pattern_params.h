#pragma once
#include "numbers/numeric.h"

// The pattern's numbers: the logical window and step are fixed at start-up; the sweep's
// start and end and the iterations per pass are derived anew for every cheque.
struct PatternParams {
    double windowX1 = 0;
    double windowY1 = 0;
    double windowX2 = 0;
    double windowY2 = 0;
    double step = 0;
    double start = 0;
    double end = 0;
    single iterations = 0;
};

// The fixed window and step, each the single nearest to its decimal, widened to double.
inline constexpr double kPatternWindowX1 = -1.2f;
inline constexpr double kPatternWindowY1 = -0.8f;
inline constexpr double kPatternWindowX2 = 1.2f;
inline constexpr double kPatternWindowY2 = 0.8f;
inline constexpr double kPatternStep = 0.0008f;

// Parameters with the fixed fields set, as start-up leaves them.
inline PatternParams fixedPatternParams() {
    PatternParams params;
    params.windowX1 = kPatternWindowX1;
    params.windowY1 = kPatternWindowY1;
    params.windowX2 = kPatternWindowX2;
    params.windowY2 = kPatternWindowY2;
    params.step = kPatternStep;
    return params;
}

// The map's x, carried from each pattern into the next for the whole run.
struct PatternState {
    double x = 0.0;
};

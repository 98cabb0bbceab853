#pragma once
#include "display/numeric.h"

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

// The map's x, carried from each pattern into the next for the whole run.
struct PatternState {
    double x = 0.0;
};

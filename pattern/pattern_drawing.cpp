#include "pattern/pattern_drawing.h"

#include "cheque/screen_layout.h"
#include "numbers/double_steps.h"

#include <cmath>

MapPoint iterateVirethMap(double x, double y) {
    // The fractional part of x + y, formed with a 64-bit significand.
    double nextX = fractionOfSum(x, y);
    extended ex = nextX;
    extended cosine, sine;
    cosSin(ex, cosine, sine);
    // Left to right: (sqrt|x| * cos x) * sin x.
    extended pull = sqrt(fabs(ex)) * cosine * sine;
    double nextY = static_cast<double>(extended(y) - pull);
    return {nextX, nextY};
}

int virethColour(single i) {
    // For a whole i within int's range the remainder of the whole number is fmod's, which
    // is exact: the same value, without the library call.
    if (i > -2147483648.0f && i < 2147483648.0f) {
        int whole = static_cast<int>(i);
        if (static_cast<single>(whole) == i) return whole % 7 + colour::kFirstRed;
    }
    return static_cast<int>(std::fmod(i, single(7))) + colour::kFirstRed;
}

void PatternSweep::begin(Screen& screen, const PatternParams& params) {
    screen.setViewport(kChequeArea.left, kChequeArea.top, kChequeArea.right, kChequeArea.bottom);
    limit_ = params.end;
    stepValue_ = params.step;
    a_ = params.start;
}

void PatternSweep::drawPass(Screen& screen, const PatternParams& params, PatternState& state) {
    sweepPass(a_, params, state, [&](single xs, single ys, single i) {
        // Only the ground takes paint: the cheque's rules and letters stay on top.
        screen.plotOnGround(xs, ys, virethColour(i));
    });
    a_ = static_cast<double>(extended(a_) + extended(stepValue_));
}

void drawPattern(Screen& screen, const PatternParams& params, PatternState& state) {
    PatternSweep sweep;
    sweep.begin(screen, params);
    while (!sweep.finished()) sweep.drawPass(screen, params, state);
}

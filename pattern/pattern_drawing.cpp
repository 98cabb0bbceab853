#include "pattern/pattern_drawing.h"

#include "cheque/screen_layout.h"

#include <cmath>

MapPoint iterateVirethMap(double x, double y) {
    extended s = extended(x) + extended(y);
    double nextX = static_cast<double>(s - truncateTowardZero(s));
    extended ex = nextX;
    extended cosine, sine;
    cosSin(ex, cosine, sine);
    // Left to right: (sqrt|x| * cos x) * sin x.
    extended pull = sqrt(fabs(ex)) * cosine * sine;
    double nextY = static_cast<double>(extended(y) - pull);
    return {nextX, nextY};
}

int virethColour(single i) {
    return static_cast<int>(std::fmod(i, single(7))) + colour::kFirstRed;
}

void drawPattern(Screen& screen, const PatternParams& params, PatternState& state) {
    screen.setViewport(kChequeArea.left, kChequeArea.top, kChequeArea.right, kChequeArea.bottom);
    sweepPattern(
        params, state,
        [&](single xs, single ys, single i) {
            // Only the ground takes paint: the cheque's rules and letters stay on top.
            if (screen.pointColour(xs, ys) == colour::kGround) screen.plot(xs, ys, virethColour(i));
        },
        [&] { screen.endOfPass(); });
}

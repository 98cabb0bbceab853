#include "pattern/pattern_drawing.h"

#include <cmath>

MapPoint iterateVirethMap(double x, double y) {
    extended s = extended(x) + extended(y);
    double nextX = static_cast<double>(s - truncateTowardZero(s));
    extended ex = nextX;
    // Left to right: (sqrt|x| * cos x) * sin x.
    extended pull = std::sqrt(std::fabs(ex)) * std::cos(ex) * std::sin(ex);
    double nextY = static_cast<double>(extended(y) - pull);
    return {nextX, nextY};
}

int virethColour(single i) {
    return static_cast<int>(std::fmod(i, single(7))) + 1;
}

void drawPattern(Screen& screen, const PatternParams& params, PatternState& state) {
    screen.setViewport(28, 186, 611, 398);
    forEachSweepValue(params, [&](double a) {
        double y = a;
        single n = params.iterations;
        for (single i = 1; i <= n; i = i + 1) {
            MapPoint next = iterateVirethMap(state.x, y);
            state.x = next.x;
            y = next.y;
            single xs = static_cast<single>(state.x), ys = static_cast<single>(y);
            // Only the ground takes paint: the cheque's rules and letters stay on top.
            if (screen.pointColour(xs, ys) == 0) screen.plot(xs, ys, virethColour(i));
        }
        screen.endOfPass();
    });
}

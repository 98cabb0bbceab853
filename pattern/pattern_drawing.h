#pragma once
// The Vireth pattern: a sweep of y start values, each iterating a two-dimensional map
// whose points are painted over the cheque wherever the cheque shows its ground.
#include "display/screen.h"
#include "pattern/pattern_params.h"

struct MapPoint {
    double x, y;
};

// One step of the map from (x, y): x becomes the signed fractional part of x + y, then
// y is pulled back by sqrt|x| cos x sin x of that new x.
MapPoint iterateVirethMap(double x, double y);

// The attribute a pass paints its i-th point in: 2, 3, ..., 7, 1, 2, ...
int virethColour(single i);

// Calls pass(a) for every sweep value a, from params.start while a <= params.end (copied
// when the sweep begins); each value is the previous one plus the step, rounded to double.
template <class Pass> void forEachSweepValue(const PatternParams& params, Pass&& pass) {
    double limit = params.end;
    double stepValue = params.step;
    for (double a = params.start; a <= limit;
         a = static_cast<double>(extended(a) + extended(stepValue))) {
        pass(a);
    }
}

// One pass from sweep value a: `iterations` points of the map from y = a, carrying
// state.x on; point(xs, ys, i) for each, x and y rounded to single, i its place in the pass.
template <class Point>
void sweepPass(double a, const PatternParams& params, PatternState& state, Point&& point) {
    double y = a;
    single n = params.iterations;
    for (single i = 1; i <= n; i = i + 1) {
        MapPoint next = iterateVirethMap(state.x, y);
        state.x = next.x;
        y = next.y;
        point(static_cast<single>(state.x), static_cast<single>(y), i);
    }
}

// Runs the whole sweep from state.x on, carrying x from pass to pass: point(xs, ys, i) for
// every point in order; passEnded() after each pass.
template <class Point, class PassEnded>
void sweepPattern(const PatternParams& params, PatternState& state, Point&& point,
                  PassEnded&& passEnded) {
    forEachSweepValue(params, [&](double a) {
        sweepPass(a, params, state, point);
        passEnded();
    });
}

// drawPattern a pass at a time, for a program that returns to its host between passes:
// the sweep's a, limit and step are kept from one pass to the next.
class PatternSweep {
  public:
    // Sets the cheque-area viewport, which stays in force, and takes the sweep's values.
    void begin(Screen& screen, const PatternParams& params);
    // The sweep test: true once a is beyond the limit.
    bool finished() const { return !(a_ <= limit_); }
    // One pass over the screen, then a moves on by the step.
    void drawPass(Screen& screen, const PatternParams& params, PatternState& state);

  private:
    double a_ = 1, limit_ = 0, stepValue_ = 0;
};

// Sets the cheque-area viewport, which stays in force, and sweeps from params.start to
// params.end, carrying state.x on from the previous pattern.
void drawPattern(Screen& screen, const PatternParams& params, PatternState& state);

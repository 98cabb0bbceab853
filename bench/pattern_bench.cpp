// The longest cheque's pattern (7453.84 for code 75 to "Widgets Unlimited Limited": 2293
// passes of 30 iterations), drawn on the headless screen and as bare arithmetic, to show
// what the screen's point reads and writes cost on top of the map itself.
#include "cheque/cheque_details.h"
#include "devices/headless/headless_device.h"
#include "pattern/pattern_drawing.h"
#include "pattern/pattern_range.h"

#include <benchmark/benchmark.h>

namespace {

constexpr long kIterationsPerCheque = 2293 * 30;

ChequeDetails longestCheque() {
    ChequeDetails details;
    details.validationCode = 75;
    details.payeeName = "Widgets Unlimited Limited";
    details.amount = 7453 + widen(0.84f);
    return details;
}

PatternParams paramsFor(const ChequeDetails& details, Screen& screen) {
    PatternParams params = fixedPatternParams();
    derivePatternRange(details, params);
    setPatternWindow(screen, details, params);
    return params;
}

void BM_DrawPatternLongestCheque(benchmark::State& run) {
    HeadlessDevice device;
    Screen screen(device);
    screen.setMode();
    ChequeDetails details = longestCheque();
    PatternParams params = paramsFor(details, screen);
    for (auto _ : run) {
        run.PauseTiming();
        screen.clear(); // the cheque area, back to ground
        PatternState state;
        run.ResumeTiming();
        drawPattern(screen, params, state);
        benchmark::DoNotOptimize(state.x);
    }
    run.SetItemsProcessed(run.iterations() * kIterationsPerCheque);
}

// The same sweep with every Screen call left out: the map, the roundings to single for the
// point and the colour.
void BM_PatternArithmeticLongestCheque(benchmark::State& run) {
    HeadlessDevice device;
    Screen screen(device);
    screen.setMode();
    PatternParams params = paramsFor(longestCheque(), screen);
    for (auto _ : run) {
        PatternState state;
        sweepPattern(
            params, state,
            [](single xs, single ys, single i) {
                int colour = virethColour(i);
                benchmark::DoNotOptimize(xs);
                benchmark::DoNotOptimize(ys);
                benchmark::DoNotOptimize(colour);
            },
            [] {});
        benchmark::DoNotOptimize(state.x);
    }
    run.SetItemsProcessed(run.iterations() * kIterationsPerCheque);
}

} // namespace

BENCHMARK(BM_DrawPatternLongestCheque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternArithmeticLongestCheque)->Unit(benchmark::kMillisecond);

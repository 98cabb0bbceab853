// The longest cheque's pattern (7453.84 for code 75 to "Widgets Unlimited Limited": 2293
// passes of 30 iterations), drawn on the headless screen and as bare arithmetic, to show
// what the screen's point reads and writes cost on top of the map itself; and drawn by the
// same steps with the x87's long double, the cost the software extended is measured against.
#include "cheque/cheque_details.h"
#include "cheque/screen_layout.h"
#include "devices/headless/headless_device.h"
#include "pattern/pattern_drawing.h"
#include "pattern/pattern_range.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>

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

// The longest cheque's numbers, with its window set on a screen of its own.
PatternParams longestChequeParams() {
    HeadlessDevice device;
    Screen screen(device);
    screen.setMode();
    return paramsFor(longestCheque(), screen);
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
    const PatternParams params = longestChequeParams();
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

// The sweep alone, as a cheque is re-created from the ones before it: only x is kept.
void BM_PatternSweepLongestCheque(benchmark::State& run) {
    const PatternParams params = longestChequeParams();
    for (auto _ : run) {
        PatternState state;
        sweepPattern(params, state, [](single, single, single) {}, [] {});
        benchmark::DoNotOptimize(state.x);
    }
    run.SetItemsProcessed(run.iterations() * kIterationsPerCheque);
}

#if LDBL_MANT_DIG == 64
// The drawing with long double for extended, on a bare framebuffer: the sweep, the map
// (cos and sin taken apart, as the C library offers them), each point mapped once onto the
// cheque area, its pixel read and, on ground, painted, its row's version moved on.
void BM_DrawPatternLongestChequeX87(benchmark::State& run) {
    const PatternParams params = longestChequeParams();
    const long double windowX1 = static_cast<single>(params.windowX1);
    const long double windowY1 = static_cast<single>(params.windowY1);
    const double scaleX = static_cast<double>(
        (long double)(kChequeArea.right - kChequeArea.left) / (kPatternWindowX2 - windowX1));
    const double scaleY = static_cast<double>(
        (long double)(kChequeArea.bottom - kChequeArea.top) / (kPatternWindowY2 - windowY1));
    static std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels;
    static std::array<std::uint64_t, kScreenHeight> rowVersions;
    std::uint64_t version = 0;
    for (auto _ : run) {
        run.PauseTiming();
        pixels.fill(0);
        double x = 0;
        run.ResumeTiming();
        for (double a = params.start; a <= params.end; a = static_cast<double>((long double)a + params.step)) {
            double y = a;
            for (single i = 1; i <= params.iterations; i = i + 1) {
                long double s = (long double)x + y;
                x = static_cast<double>(s - std::trunc(s));
                long double ex = x;
                long double pull = std::sqrt(std::fabs(ex)) * std::cos(ex) * std::sin(ex);
                y = static_cast<double>(y - pull);
                single xs = static_cast<single>(x), ys = static_cast<single>(y);
                long double px = std::rint(((long double)xs - windowX1) * scaleX);
                long double py = std::rint(((long double)ys - windowY1) * scaleY);
                int column = static_cast<int>(static_cast<double>(px) + kChequeArea.left);
                int row = static_cast<int>(static_cast<double>(py) + kChequeArea.top);
                if (column < kChequeArea.left || column > kChequeArea.right || row < kChequeArea.top ||
                    row > kChequeArea.bottom)
                    continue;
                std::uint8_t& pixel = pixels[row * kScreenWidth + column];
                if (pixel != colour::kGround) continue;
                pixel = static_cast<std::uint8_t>(virethColour(i));
                rowVersions[row] = ++version;
            }
            benchmark::DoNotOptimize(version);
        }
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(pixels.data());
    }
    run.SetItemsProcessed(run.iterations() * kIterationsPerCheque);
}
#endif

} // namespace

BENCHMARK(BM_DrawPatternLongestCheque)->Unit(benchmark::kMillisecond);
#if LDBL_MANT_DIG == 64
BENCHMARK(BM_DrawPatternLongestChequeX87)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_PatternArithmeticLongestCheque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternSweepLongestCheque)->Unit(benchmark::kMillisecond);

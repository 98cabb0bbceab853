// The printed page: laying out a cheque's rectangles, and rasterising the A4 page at the
// resolutions --print writes: 26, 104 and 418 MB of pixels, most of the time spent filling
// them with white (and, for each page larger than the allocator keeps, faulting them in).
#include "paper/printed_cheque.h"
#include "tools/screen_run.h"

#include <benchmark/benchmark.h>

#include <variant>

namespace {

RgbImage someCheque() {
    ScreenRequest request;
    request.cheque = kDefaultCheque;
    const RunScreens run = std::get<RunScreens>(runToScreen(request));
    return paper::chequeAreaOf(run.frames.back(), run.palette);
}

paper::QrModules someCode() {
    paper::QrModules code{57, std::vector<bool>(57 * 57)};
    for (std::size_t i = 0; i < code.dark.size(); ++i) code.dark[i] = (i * 7919) % 3 == 0;
    return code;
}

void BM_LayOutPage(benchmark::State& state) {
    const RgbImage cheque = someCheque();
    const paper::QrModules code = someCode();
    const std::vector<std::string> lines = paper::printedTextLines(formatChequeReference(kDefaultCheque));
    for (auto _ : state) benchmark::DoNotOptimize(paper::layOutPage(cheque, code, lines, paper::kA4));
}
BENCHMARK(BM_LayOutPage)->Unit(benchmark::kMillisecond);

void BM_RasterisePage(benchmark::State& state) {
    const paper::PrintedPage page = paper::layOutPage(someCheque(), someCode(), {}, paper::kA4);
    for (auto _ : state) benchmark::DoNotOptimize(paper::rasterisePage(page, double(state.range(0))));
}
BENCHMARK(BM_RasterisePage)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

} // namespace

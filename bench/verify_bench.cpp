// The verifier's costs: the redraw it checks against (the pass that painted each pixel
// noted, the contact screen drawn too) beside the snapshot tool's plain redraw of the same
// cheque; and sixteen files checked on one thread and on four, in verdicts a second.
#include "screen_files/file_output.h"
#include "screen_files/png_image.h"
#include "tools/screen_run.h"
#include "tools/verify.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The first of its run: no cheques before it to sweep, so the redraw is its pattern alone,
// where noting the passes costs what it costs.
const ChequeReference kCheque{2026, 12, 24, 4529678, 1};

void BM_RedrawForSnapshot(benchmark::State& run) {
    ScreenRequest request;
    request.cheque = kCheque;
    for (auto _ : run) benchmark::DoNotOptimize(runToScreen(request));
}
BENCHMARK(BM_RedrawForSnapshot)->Unit(benchmark::kMillisecond);

void BM_RedrawToCheck(benchmark::State& run) {
    for (auto _ : run) benchmark::DoNotOptimize(redrawToCheck(kCheque));
}
BENCHMARK(BM_RedrawToCheck)->Unit(benchmark::kMillisecond);

// Sixteen genuine pictures of cheques 1 to 16, checked with `jobs` threads.
void BM_VerifySixteenFiles(benchmark::State& run) {
    char name[] = "/tmp/cheque12-verify-bench.XXXXXX";
    if (!mkdtemp(name)) {
        run.SkipWithError("no temporary folder");
        return;
    }
    std::vector<std::string> paths;
    for (int place = 1; place <= 16; ++place) {
        ScreenRequest request;
        request.cheque = kCheque;
        request.cheque.place = place;
        RunScreens screens = std::get<RunScreens>(runToScreen(request));
        paths.push_back(std::string(name) + "/" + std::to_string(place) + ".png");
        writeFileWhole(paths.back(),
                       encodeScreenPng(screens.frames.back(), screens.palette, formatChequeReference(request.cheque)));
    }
    for (auto _ : run) {
        int worst = 0;
        verifyFiles(paths, {}, int(run.range(0)), [&](const VerifyResult& r) { worst = std::max(worst, r.status); });
        if (worst != kGenuine) run.SkipWithError("a genuine picture was not found genuine");
    }
    run.SetItemsProcessed(run.iterations() * std::int64_t(paths.size()));
    std::filesystem::remove_all(name);
}
BENCHMARK(BM_VerifySixteenFiles)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

// The verifier's costs: the redraw it checks against (the pass that painted each pixel
// noted, the contact screen drawn too) beside the snapshot tool's plain redraw of the same
// cheque; sixteen files checked on one thread and on four, in verdicts a second; and the
// PNG reader's share: the program's own picture read by it beside libpng reading the same
// file, and screenshots in colour at 1x, 4x and 16x.
#include "screen_files/file_output.h"
#include "screen_files/picture_reading.h"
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

// One file of the first cheque for the reading benchmarks: the program's own indexed PNG
// (scale 0) or an RGB screenshot at `scale`; "" if it could not be written.
std::string pictureFile(int scale) {
    static const RunScreens screens = [] {
        ScreenRequest request;
        request.cheque = kCheque;
        return std::get<RunScreens>(runToScreen(request));
    }();
    const Framebuffer& pixels = screens.frames.back();
    std::vector<std::uint8_t> bytes;
    if (scale == 0) {
        bytes = encodeScreenPng(pixels, screens.palette, formatChequeReference(kCheque));
    } else {
        std::vector<std::uint8_t> rgb;
        rgb.reserve(std::size_t(kScreenWidth * scale) * kScreenHeight * scale * 3);
        for (int y = 0; y < kScreenHeight * scale; ++y)
            for (int x = 0; x < kScreenWidth * scale; ++x) {
                const Rgb6& c = screens.palette[pixels[(y / scale) * kScreenWidth + x / scale]];
                rgb.insert(rgb.end(), {eightBitLevel(c.red), eightBitLevel(c.green), eightBitLevel(c.blue)});
            }
        bytes = encodeColourPng(kScreenWidth * scale, kScreenHeight * scale, false, rgb, "");
    }
    const std::string path = "/tmp/cheque12-read-bench-" + std::to_string(getpid()) + "-" + std::to_string(scale) + ".png";
    return writeFileWhole(path, bytes).empty() ? path : "";
}

void BM_ReadPicture(benchmark::State& run) {
    const std::string path = pictureFile(int(run.range(0)));
    if (path.empty()) return run.SkipWithError("the picture could not be written");
    for (auto _ : run)
        if (!std::holds_alternative<PictureToCheck>(readPictureToCheck(path)))
            return run.SkipWithError("the picture did not read");
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadPicture)->Arg(0)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// libpng reading the program's own picture: the same-run yardstick for BM_ReadPicture/0.
void BM_ReadPictureWithLibpng(benchmark::State& run) {
    const std::string path = pictureFile(0);
    if (path.empty()) return run.SkipWithError("the picture could not be written");
    for (auto _ : run)
        if (!readScreenPng(path)) return run.SkipWithError("the picture did not read");
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadPictureWithLibpng)->Unit(benchmark::kMillisecond);

} // namespace

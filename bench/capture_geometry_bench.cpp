// Finding and refining a printed cheque's geometry in a 12-megapixel phone photo, and,
// for the ratio, reading the photo's pixels once (the least any check of it must do).
#include "bench/phone_photo.h"
#include "paper/capture_geometry.h"

#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

namespace {

// Its code's modules at random: the geometry reads only the marks.
const synthetic::Capture& twelveMegapixels() {
    static const synthetic::Capture capture = [] {
        std::mt19937 random(3);
        std::vector<bool> modules;
        for (int k = 0; k < 29 * 29; ++k) modules.push_back(random() % 2);
        return twelveMegapixelPhoto(29, std::move(modules));
    }();
    return capture;
}

void BM_FindSlip12MP(benchmark::State& state) {
    const RgbImage& image = twelveMegapixels().image;
    for (auto _ : state) benchmark::DoNotOptimize(paper::findSlip(image));
}
BENCHMARK(BM_FindSlip12MP)->Unit(benchmark::kMillisecond);

void BM_FindSlipAndRefine12MP(benchmark::State& state) {
    const synthetic::Capture& capture = twelveMegapixels();
    double error = 0;
    for (auto _ : state) {
        auto found = paper::findSlip(capture.image);
        if (!std::holds_alternative<paper::CaptureGeometry>(found)) {
            state.SkipWithError(std::get<std::string>(found).c_str());
            return;
        }
        paper::CaptureGeometry refined = paper::refineOnCheque(capture.image, std::get<paper::CaptureGeometry>(found),
                                                               synthetic::redrawn().frames.back(),
                                                               synthetic::redrawn().palette);
        error = synthetic::worstRegistrationMm(refined, capture.view);
    }
    state.counters["worst_error_mm"] = error;
}
BENCHMARK(BM_FindSlipAndRefine12MP)->Unit(benchmark::kMillisecond);

// One pass over the photo's bytes: the cost of the pixels themselves.
void BM_Read12MP(benchmark::State& state) {
    const RgbImage& image = twelveMegapixels().image;
    for (auto _ : state) {
        unsigned sum = 0;
        for (std::uint8_t byte : image.rgb) sum += byte;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Read12MP)->Unit(benchmark::kMillisecond);

} // namespace

// The capture check's costs: the judging of a straightened cheque, and the whole check of a
// 12-megapixel phone photo (found, code read, redrawn, refined, straightened, judged),
// against the verifier's redraw (in verify_bench), which every check must make.
#include "bench/phone_photo.h"
#include "paper/capture_judging.h"
#include "paper/printed_code.h"
#include "paper/qr_encoding.h"
#include "tests/support/synthetic_capture.h"
#include "tools/capture_check.h"

#include <benchmark/benchmark.h>

namespace {

const ChequeReference kCheque{2026, 12, 24, 4529678, 3};

void BM_JudgeStraightened(benchmark::State& state) {
    const RunScreens& screens = synthetic::redrawn();
    CaptureChannel channel = channelFor(screens.palette);
    channel.samplesPerPixel = int(state.range(0));
    channel.blurSigma = 0.3, channel.shiftX = 0.15, channel.jpegQuality = 90;
    const RgbImage straightened = syntheticCapture(screens.frames.back(), channel);
    double worst = 0;
    int verdict = -1;
    for (auto _ : state) {
        paper::Judgement j = paper::judgeCapture(straightened, screens.frames.back(), screens.palette);
        worst = j.measures.worstScore;
        verdict = int(j.verdict);
        benchmark::DoNotOptimize(j);
    }
    state.counters["verdict"] = verdict; // 0 genuine, 1 altered, 2 cannot check
    // How far inside a difference the worst genuine pixel lies.
    state.counters["false_alarm_margin"] = paper::kDifferingScore / worst;
}
BENCHMARK(BM_JudgeStraightened)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// Its code the cheque's own, as the check reads it.
const RgbImage& chequePhoto() {
    static const RgbImage photo = [] {
        std::optional<paper::QrModules> code = paper::encodeQrCode(printedCodeText(kCheque, ""));
        return twelveMegapixelPhoto(code->size, code->dark).image;
    }();
    return photo;
}

void BM_CheckCapture12MP(benchmark::State& state) {
    const RgbImage& photo = chequePhoto();
    int status = -1;
    for (auto _ : state) status = checkCapture(photo, std::nullopt, false).status;
    state.counters["status"] = status;
}
BENCHMARK(BM_CheckCapture12MP)->Unit(benchmark::kMillisecond);

} // namespace

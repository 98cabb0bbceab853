// Until the capture check of the snapshot tool is in this tree: the marks found, the
// cheque redrawn from its reference, the map refined on its face, the face straightened
// and judged, the verdict in the tool's words. The QR code is not read here.
#include "tools/capture_check.h"

#include "paper/capture_geometry.h"
#include "paper/capture_judging.h"
#include "tools/cheque_check.h"
#include "tools/screen_run.h"

#include <cstdio>

namespace {

constexpr int kSamplesPerPixel = 3;

// "cheque 3 of the run seeded at ..." as the verifier words it.
std::string chequeWords(const ChequeReference& cheque) {
    return genuineLine(cheque).substr(std::string("genuine: ").size());
}

} // namespace

CaptureVerdict checkCapture(const RgbImage& capture, const std::optional<ChequeReference>& given,
                            bool wantDifference) {
    auto found = paper::findSlip(capture);
    if (const auto* why = std::get_if<std::string>(&found)) return {2, "cannot check: " + *why, {}};
    if (!given) return {2, "cannot check: the QR code cannot be read here and no reference is given", {}};
    auto run = runToScreen({*given, std::nullopt, false, 0});
    if (const auto* why = std::get_if<std::string>(&run)) return {2, "cannot check: " + *why, {}};
    const RunScreens& screens = std::get<RunScreens>(run);
    const Framebuffer& redraw = screens.frames.back();
    const paper::CaptureGeometry geometry =
        paper::refineOnCheque(capture, std::get<paper::CaptureGeometry>(found), redraw, screens.palette);
    const RgbImage straight = paper::straightenCheque(capture, geometry, kSamplesPerPixel);
    const paper::Judgement judgement = paper::judgeCapture(straight, redraw, screens.palette);

    CaptureVerdict verdict;
    if (judgement.verdict == paper::Verdict::genuine) {
        char scale[64];
        std::snprintf(scale, sizeof scale, " (a capture, %.1f capture pixels a picture pixel)",
                      geometry.capturePixelsPerPicturePixel());
        verdict = {0, "genuine: " + chequeWords(*given) + scale, {}};
    } else if (judgement.verdict == paper::Verdict::altered) {
        std::string regions;
        for (const paper::RegionFinding& f : judgement.findings)
            regions += (regions.empty() ? "" : ", ") + std::string(paper::regionName(f.region)) + " (" + f.where + ")";
        verdict = {1, "altered: " + regions + " - " + chequeWords(*given), {}};
    } else {
        verdict = {2, "cannot check: " + judgement.reason, {}};
    }
    if (wantDifference) {
        // The straightened face, with the differing pixels in magenta.
        RgbImage difference{paper::kChequeWidthPixels * kSamplesPerPixel, paper::kChequeHeightPixels * kSamplesPerPixel,
                            straight.rgb};
        for (int v = 0; v < difference.height; ++v)
            for (int u = 0; u < difference.width; ++u) {
                const std::size_t pixel = std::size_t(v / kSamplesPerPixel) * paper::kChequeWidthPixels + u / kSamplesPerPixel;
                if (pixel < judgement.differing.size() && judgement.differing[pixel]) {
                    std::uint8_t* p = &difference.rgb[(std::size_t(v) * difference.width + u) * 3];
                    p[0] = 255, p[1] = 0, p[2] = 255;
                }
            }
        verdict.difference = std::move(difference);
    }
    return verdict;
}

#include "tools/capture_check.h"

#include "cheque/screen_layout.h"
#include "paper/capture_geometry.h"
#include "paper/capture_judging.h"
#include "paper/image_reading.h"
#include "paper/printed_code.h"
#include "screen_files/file_output.h"
#include "screen_files/png_image.h"
#include "tools/cheque_check.h"
#include "tools/screen_run.h"
#include "tools/verify.h" // the statuses

#include <algorithm>
#include <cstdio>

namespace {

// The straightened cheque is judged at this many samples a picture pixel each way.
constexpr int kSamplesPerPixel = 4;

CaptureVerdict cannotCheck(const std::string& reason) { return {kCannotCheck, "cannot check: " + reason, {}, {}}; }

// "cheque 3 of the run seeded at 12:34:56.78 on 24-12-2026"
std::string chequeNamed(const ChequeReference& cheque) {
    const std::string genuine = genuineLine(cheque);
    return genuine.substr(genuine.find(' ') + 1);
}

// The capture straightened, each differing region framed in magenta, and beside it the
// redraw's cheque area at the same scale.
RgbImage differencePicture(const RgbImage& straightened, const paper::Judgement& judgement,
                           const Framebuffer& redraw, const Palette& palette) {
    const int s = kSamplesPerPixel, gap = 4 * s;
    const int w = straightened.width, h = straightened.height;
    RgbImage out{2 * w + gap, h, std::vector<std::uint8_t>(std::size_t(2 * w + gap) * h * 3, 255)};
    auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x < 0 || y < 0 || x >= out.width || y >= out.height) return;
        std::uint8_t* p = &out.rgb[(std::size_t(y) * out.width + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    };
    for (int y = 0; y < h; ++y) {
        std::copy_n(&straightened.rgb[std::size_t(y) * w * 3], w * 3, &out.rgb[std::size_t(y) * out.width * 3]);
        for (int x = 0; x < w; ++x) {
            const Rgb6& c = palette[redraw[std::size_t(y / s + kChequeArea.top) * kScreenWidth + x / s + kChequeArea.left]];
            put(w + gap + x, y, eightBitLevel(c.red), eightBitLevel(c.green), eightBitLevel(c.blue));
        }
    }
    constexpr int kMargin = 2, kThickness = 2; // picture pixels, samples
    for (const paper::RegionFinding& f : judgement.findings) {
        int left = (f.left - kMargin) * s, right = (f.right + 1 + kMargin) * s - 1;
        int top = (f.top - kMargin) * s, bottom = (f.bottom + 1 + kMargin) * s - 1;
        for (int t = 0; t < kThickness; ++t) {
            for (int x = left; x <= right; ++x) put(x, top + t, 255, 0, 255), put(x, bottom - t, 255, 0, 255);
            for (int y = top; y <= bottom; ++y) put(left + t, y, 255, 0, 255), put(right - t, y, 255, 0, 255);
        }
    }
    return out;
}

// The capture's blur where the code cannot tell it: the spread of the marks' sides (a
// Gaussian sigma, in picture pixels), from the rise across each side, 10 % to 90 %, of the
// capture's brightness averaged along the side's middle; the median of the eight sides.
double markEdgeSpread(const RgbImage& capture, const paper::CaptureGeometry& geometry) {
    auto brightness = [&](paper::SlipPoint at) {
        const paper::CapturePoint p = geometry.toCapture(at);
        const int x = std::clamp(int(p.x), 0, capture.width - 1), y = std::clamp(int(p.y), 0, capture.height - 1);
        const std::uint8_t* rgb = &capture.rgb[(std::size_t(y) * capture.width + x) * 3];
        return double(rgb[0]) + rgb[1] + rgb[2];
    };
    constexpr double kStepMm = 0.02, kReachMm = 1.2, kAlongMm = 2.0;
    constexpr int kSteps = int(2 * kReachMm / kStepMm) + 1;
    std::vector<double> spreads;
    for (const paper::SlipPoint& centre : paper::kMarkCentres)
        for (double side : {-1.0, 1.0}) {
            // Brightness from inside the mark outwards.
            std::vector<double> profile(kSteps, 0.0);
            for (int k = 0; k < kSteps; ++k)
                for (double along = -kAlongMm; along <= kAlongMm; along += 0.1)
                    profile[std::size_t(k)] +=
                        brightness({centre.x + side * (paper::kMarkSideMm / 2 - kReachMm + k * kStepMm), centre.y + along});
            const double dark = *std::min_element(profile.begin(), profile.begin() + kSteps / 4);
            const double light = *std::max_element(profile.end() - kSteps / 4, profile.end());
            if (light - dark <= 0) continue;
            auto crossing = [&](double share) {
                const double level = dark + share * (light - dark);
                for (int k = 1; k < kSteps; ++k)
                    if (profile[std::size_t(k)] >= level) {
                        const double before = profile[std::size_t(k - 1)], after = profile[std::size_t(k)];
                        return (k - 1 + (level - before) / std::max(1e-9, after - before)) * kStepMm;
                    }
                return kSteps * kStepMm;
            };
            spreads.push_back((crossing(0.9) - crossing(0.1)) / 2.563 / paper::kMillimetresPerPicturePixel);
        }
    if (spreads.empty()) return 0;
    std::nth_element(spreads.begin(), spreads.begin() + std::ptrdiff_t(spreads.size() / 2), spreads.end());
    return spreads[spreads.size() / 2];
}

} // namespace

CaptureVerdict checkCapture(const RgbImage& capture, const std::optional<ChequeReference>& given,
                            bool wantDifference) {
    auto found = paper::findSlip(capture);
    if (auto* wrong = std::get_if<std::string>(&found)) return cannotCheck(*wrong);
    const paper::CaptureGeometry& coarse = std::get<paper::CaptureGeometry>(found);

    // The cheque the print claims, and the one the bank was told of.
    std::optional<ChequeReference> printed;
    std::string unreadable = "the QR code cannot be read; give --ref";
    if (std::optional<std::string> code = paper::readQrCode(capture, &coarse)) {
        auto parsed = parsePrintedCode(*code);
        if (auto* c = std::get_if<PrintedCode>(&parsed)) printed = c->reference;
        else unreadable = "the QR code does not hold a cheque's reference (" + std::get<std::string>(parsed) + "); give --ref";
    }
    if (printed && given && *printed != *given)
        return {kAltered,
                "altered: the printed code names another cheque (" + formatChequeReference(*printed) + ") - " +
                    chequeNamed(*given),
                {},
                {}};
    if (!printed && !given) {
        // A code lost to blur is better told as the blur, which a person can put right.
        const double spread = markEdgeSpread(capture, coarse);
        if (spread > paper::kLargestBlurSigma) return cannotCheck(paper::tooBlurredReason(spread));
        return cannotCheck(unreadable);
    }
    const ChequeReference cheque = given ? *given : *printed;

    ScreenRequest request;
    request.cheque = cheque;
    auto screens = runToScreen(request);
    if (auto* wrong = std::get_if<std::string>(&screens)) return cannotCheck(*wrong);
    const RunScreens& redrawn = std::get<RunScreens>(screens);
    const Framebuffer& redraw = redrawn.frames.back();

    paper::CaptureGeometry geometry = paper::refineOnCheque(capture, coarse, redraw, redrawn.palette);
    RgbImage straightened = paper::straightenCheque(capture, geometry, kSamplesPerPixel);
    paper::Judgement judgement =
        paper::judgeCapture(straightened, redraw, redrawn.palette);

    CaptureVerdict verdict;
    switch (judgement.verdict) {
    case paper::Verdict::genuine: {
        char scale[80];
        std::snprintf(scale, sizeof scale, " (a capture, %.1f capture pixels a picture pixel)",
                      geometry.capturePixelsPerPicturePixel());
        verdict = {kGenuine, genuineLine(cheque) + scale, {}, {}};
        break;
    }
    case paper::Verdict::altered: {
        std::string regions;
        for (const paper::RegionFinding& f : judgement.findings)
            regions += (regions.empty() ? "" : ", ") + std::string(paper::regionName(f.region)) + " (" + f.where + ")";
        verdict = {kAltered, "altered: " + regions + " - " + chequeNamed(cheque), {}, {}};
        break;
    }
    case paper::Verdict::cannotCheck: verdict = cannotCheck(judgement.reason); break;
    }
    verdict.measures = judgement.measures;
    if (wantDifference) verdict.difference = differencePicture(straightened, judgement, redraw, redrawn.palette);
    return verdict;
}

CaptureVerdict checkCaptureFile(const std::string& path, const std::optional<ChequeReference>& given,
                                bool wantDifference) {
    auto read = paper::readCaptureFile(path);
    if (auto* wrong = std::get_if<std::string>(&read)) return cannotCheck(*wrong);
    return checkCapture(std::get<RgbImage>(read), given, wantDifference);
}

std::string writeDifferencePicture(const std::string& path, const RgbImage& picture) {
    std::vector<std::uint8_t> bytes = encodeColourPng(picture.width, picture.height, false, picture.rgb, "");
    return bytes.empty() ? "the picture could not be encoded" : writeFileWhole(path, bytes);
}

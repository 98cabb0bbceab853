/*
 * Judges a scan or photo of a printed cheque by drawing the same cheque again and comparing the
 * two. The work passes from checkCaptureFile, which reads the picture, to checkCapture, which
 * finds the slip and its QR code, and on to checkFoundCapture, which settles the reference,
 * redraws, straightens and judges. A step that fails hands back a reason in words, which becomes
 * the line of a cannot-check verdict. Nothing is kept between calls.
 */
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

// Leaves the difference picture and the measures empty; a caller that has measures adds them
// afterwards.
CaptureVerdict cannotCheck(const std::string& reason) { return {kCannotCheck, "cannot check: " + reason, {}, {}}; }

// "cheque 3 of the run seeded at 12:34:56.78 on 24-12-2026"
std::string chequeNamed(const ChequeReference& cheque) {
    // Takes the genuine line without its first word, so both verdicts name a cheque in the same
    // words. Without a space, npos + 1 wraps to 0 and the whole line is kept.
    const std::string genuine = genuineLine(cheque);
    return genuine.substr(genuine.find(' ') + 1);
}

// The capture straightened, each differing region framed in magenta, and beside it the
// redraw's cheque area at the same scale.
RgbImage differencePicture(const RgbImage& straightened, const paper::Judgement& judgement,
                           const Framebuffer& redraw, const Palette& palette) {
    // The gap is 4 picture pixels, so 16 samples, and stays white from the fill below.
    const int s = kSamplesPerPixel, gap = 4 * s;
    const int w = straightened.width, h = straightened.height;
    RgbImage out{2 * w + gap, h, std::vector<std::uint8_t>(std::size_t(2 * w + gap) * h * 3, 255)};
    auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // A frame is drawn outside its region and can pass the picture's edge, so points out there
        // are dropped.
        if (x < 0 || y < 0 || x >= out.width || y >= out.height) return;
        std::uint8_t* p = &out.rgb[(std::size_t(y) * out.width + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    };
    for (int y = 0; y < h; ++y) {
        std::copy_n(&straightened.rgb[std::size_t(y) * w * 3], w * 3, &out.rgb[std::size_t(y) * out.width * 3]);
        for (int x = 0; x < w; ++x) {
            // Whole-number division gives s samples in a row the same redraw pixel: with s = 4,
            // samples 4 to 7 all show pixel 1 of the cheque area.
            const Rgb6& c = palette[redraw[std::size_t(y / s + kChequeArea.top) * kScreenWidth + x / s + kChequeArea.left]];
            put(w + gap + x, y, eightBitLevel(c.red), eightBitLevel(c.green), eightBitLevel(c.blue));
        }
    }
    constexpr int kMargin = 2, kThickness = 2; // picture pixels, samples
    for (const paper::RegionFinding& f : judgement.findings) {
        // The region's edges are inclusive, hence the + 1 on the far side. For left 10 and right
        // 12 the frame runs from sample 32 to 59, which is 7 picture pixels: the region's 3 and 2
        // on each side.
        int left = (f.left - kMargin) * s, right = (f.right + 1 + kMargin) * s - 1;
        int top = (f.top - kMargin) * s, bottom = (f.bottom + 1 + kMargin) * s - 1;
        // The second line of the frame goes inward, so the frame never grows past its margin. At
        // the cheque's right edge that margin is 8 samples and ends within the gap, clear of the
        // redraw.
        for (int t = 0; t < kThickness; ++t) {
            for (int x = left; x <= right; ++x) put(x, top + t, 255, 0, 255), put(x, bottom - t, 255, 0, 255);
            for (int y = top; y <= bottom; ++y) put(left + t, y, 255, 0, 255), put(right - t, y, 255, 0, 255);
        }
    }
    return out;
}

} // namespace

CaptureVerdict checkFoundCapture(const RgbImage& capture, const paper::CaptureGeometry& coarse,
                                 const std::optional<std::string>& code, const std::optional<ChequeReference>& given,
                                 bool wantDifference) {
    // The cheque the print claims, and the one the bank was told of.
    std::optional<ChequeReference> printed;
    // Used only when there is no reference from either source, and replaced below when a code was
    // read but holds something else.
    std::string unreadable = "the QR code cannot be read; give --ref";
    if (code) {
        auto parsed = parsePrintedCode(*code);
        if (auto* c = std::get_if<PrintedCode>(&parsed)) printed = c->reference;
        else unreadable = "the QR code does not hold a cheque's reference (" + std::get<std::string>(parsed) + "); give --ref";
    }
    // Decided before anything is redrawn, so this verdict has no measures, and no difference
    // picture even when one was asked for.
    if (printed && given && *printed != *given)
        return {kAltered,
                "altered: the printed code names another cheque (" + formatChequeReference(*printed) + ") - " +
                    chequeNamed(*given),
                {},
                {}};
    if (!printed && !given) {
        // A code lost to blur is better told as the blur, which a person can put right.
        const double blur = paper::markEdgeBlur(capture, coarse);
        if (blur > paper::kLargestBlurSigma) return cannotCheck(paper::tooBlurredReason(blur));
        return cannotCheck(unreadable);
    }
    // At least one of the two is set by now, and if both are they are equal.
    const ChequeReference cheque = given ? *given : *printed;

    ScreenRequest request;
    request.cheque = cheque;
    auto screens = runToScreen(request);
    if (auto* wrong = std::get_if<std::string>(&screens)) return cannotCheck(*wrong);
    const RunScreens& redrawn = std::get<RunScreens>(screens);
    // The last frame of the run is the one compared. It is a reference into screens, which has to
    // live until the verdict is made.
    const Framebuffer& redraw = redrawn.frames.back();

    // The geometry is fitted again with the redraw as its guide, so the redraw has to come before
    // the straightening. Judging then compares the two at kSamplesPerPixel.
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
        // Joins the regions with commas, each with its place in brackets.
        for (const paper::RegionFinding& f : judgement.findings)
            regions += (regions.empty() ? "" : ", ") + std::string(paper::regionName(f.region)) + " (" + f.where + ")";
        verdict = {kAltered, "altered: " + regions + " - " + chequeNamed(cheque), {}, {}};
        break;
    }
    case paper::Verdict::cannotCheck: verdict = cannotCheck(judgement.reason); break;
    }
    // Set after the switch, because each case assigns the whole verdict and would wipe it. A
    // capture that was judged but could not be decided keeps its measures too.
    verdict.measures = judgement.measures;
    // Made for any judged capture, a genuine one included; with no findings it simply has no
    // frames.
    if (wantDifference) verdict.difference = differencePicture(straightened, judgement, redraw, redrawn.palette);
    return verdict;
}

CaptureVerdict checkCapture(const RgbImage& capture, const std::optional<ChequeReference>& given,
                            bool wantDifference) {
    auto found = paper::findSlip(capture);
    if (auto* wrong = std::get_if<std::string>(&found)) return cannotCheck(*wrong);
    const paper::CaptureGeometry& slip = std::get<paper::CaptureGeometry>(found);
    // The slip's geometry is handed to the QR reader as well, and an unreadable code goes on as
    // nullopt, since a given reference can still settle the check.
    return checkFoundCapture(capture, slip, paper::readQrCode(capture, &slip), given, wantDifference);
}

CaptureVerdict checkCaptureFile(const std::string& path, const std::optional<ChequeReference>& given,
                                bool wantDifference) {
    auto read = paper::readCaptureFile(path);
    if (auto* wrong = std::get_if<std::string>(&read)) return cannotCheck(*wrong);
    return checkCapture(std::get<RgbImage>(read), given, wantDifference);
}

std::string writeDifferencePicture(const std::string& path, const RgbImage& picture) {
    std::vector<std::uint8_t> bytes = encodeColourPng(picture.width, picture.height, false, picture.rgb, "");
    // An empty result is the encoder's failure and is reported before any file is touched.
    return bytes.empty() ? "the picture could not be encoded" : writeFileWhole(path, bytes);
}

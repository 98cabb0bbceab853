#pragma once
// Judging a capture of a printed cheque against the same cheque redrawn. The capture comes
// straightened: the cheque area resampled at s samples a picture pixel each way. Nothing is
// assumed about the printer's or camera's colours: the redraw says which picture pixels
// are ground, printed form, letters and each of the pattern's reds, and each class's colour,
// the light falling on the paper, the blur and the noise are measured on the capture
// itself. A pixel differs when no blur and registration within the tolerance, and no noise
// of the size measured, can explain it; each region of the face is judged by itself.
#include "display/device.h"
#include "paper/rgb_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace paper {

enum class Region { payee, amountInWords, amountInFigures, date, pattern, restOfFace };
inline constexpr int kRegionCount = 6;
// "the payee", "the amount in words", ...
const char* regionName(Region region);

struct RegionFinding {
    Region region;
    std::string where; // "columns 70-71 of row 20", or the pixels for the pattern
    int left, top, right, bottom; // the differing pixels' rectangle, cheque area pixels
};

// The figures behind a verdict, for the tools' messages and the benchmarks.
struct CaptureMeasures {
    double blurSigma = 0;      // the edges' Gaussian spread, in picture pixels
    double worstScore = 0;     // the largest pixel score (noise sigmas beyond the tolerance)
    double weakestContrast = 0; // the smallest separation of ground and another class, in noise sigmas
    double edgeRinging = 0;    // how far edges stray from the model, as a fraction of their contrast
};

enum class Verdict { genuine, altered, cannotCheck };

struct Judgement {
    Verdict verdict = Verdict::cannotCheck;
    std::string reason;                   // for cannotCheck: what a person can do about it
    std::vector<RegionFinding> findings;  // for altered: in the order of Region
    std::vector<std::uint8_t> differing;  // cheque area pixels, row by row: 1 where differing (empty if none were compared)
    CaptureMeasures measures;
};

// A pixel differs when it lies this many noise sigmas beyond what blur and registration
// allow; a region is altered when two of its pixels differ, or one by twice as much.
inline constexpr double kDifferingScore = 7.0;
// Edges spread wider than this (Gaussian sigma, picture pixels) hide a changed pixel.
inline constexpr double kLargestBlurSigma = 0.6;
// Edges that stray further than this from the model (compression, noise), as a fraction of
// their contrast, hide a changed pixel.
inline constexpr double kMostEdgeRinging = 0.25;
// Each class must stand this many noise sigmas away from the ground.
inline constexpr double kLeastContrast = 8.0;

// `straightened`: 584*s x 213*s samples; `redraw`, `palette`: the screen of the cheque the
// capture should show; `capturePixelsPerPicturePixel`: the capture's own scale, which sets
// how far its compression carries colours (0: as the samples).
Judgement judgeCapture(const RgbImage& straightened, const Framebuffer& redraw, const Palette& palette,
                       double capturePixelsPerPicturePixel = 0);

} // namespace paper

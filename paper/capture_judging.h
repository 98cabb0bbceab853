#pragma once
// Judging a capture of a printed cheque against the same cheque redrawn. The capture comes
// straightened: the cheque area resampled at s samples a picture pixel each way. Nothing is
// assumed about the printer's or camera's colours: the redraw says which picture pixels
// are ground, printed form, letters and each of the pattern's reds, and each class's colour,
// the light falling on the paper, the blur and the noise are measured on the capture
// itself. Then what an alteration would put there is tested where it could be, each
// hypothesis registered anew within a fraction of a pixel: in every text cell, each other
// glyph of the font against the redraw's; in the pattern, its reds taken away, as far as
// this capture prints a lone dot dependably; and the reds' whereabouts at a coarse scale,
// where another cheque's pattern shows. Beside them, the residuals summed over tiles of
// picture pixels are weighed against the capture's own tiles of like contrast, for what
// is none of these. Each region of the face is judged by itself.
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
    double worstScore = 0;     // the largest tile score (see kDifferingScore)
    double weakestContrast = 0; // the smallest separation of ground and another class, in noise sigmas
    double edgeRinging = 0;    // how far the most contrasted tiles stray beyond any registration, against their contrast
    double glyphEvidence = 0;  // the strongest case for another glyph in a text cell, in noise sigmas
    double glyphSeparation = 0; // the weakest separation of a text cell's glyph from another, in noise sigmas
    double redsCorrelation = 0; // how well the capture's reds follow the redraw's, coarsely (1: wholly)
    double rednessSpread = 0;   // the capture's redness's spread across the face, in its noise
    int dependableReds = 0;     // how many of the pattern's reds print dependably enough to test their absence
    double patternEvidence = 0; // the strongest case for dependable reds taken away, in noise sigmas
};

enum class Verdict { genuine, altered, cannotCheck };

struct Judgement {
    Verdict verdict = Verdict::cannotCheck;
    std::string reason;                   // for cannotCheck: what a person can do about it
    std::vector<RegionFinding> findings;  // for altered: in the order of Region
    std::vector<std::uint8_t> differing;  // cheque area pixels, row by row: 1 where differing (empty if none were compared)
    CaptureMeasures measures;
};

// A tile differs when it scores this much: its brightness's sum this many spreads (the
// middle 95 % of its like tiles' over 1.96) from their middle; its colour differences'
// sum, over 3 x 3 tiles, further; or its excess beyond registration this share beyond
// the 95th percentile of theirs. A region is altered when one of its tiles differs.
inline constexpr double kDifferingScore = 12.0;
// In a text cell, judged by its glyph, a tile differs only when it scores this much.
inline constexpr double kDifferingScoreInCells = 2 * kDifferingScore;
// A text cell is altered when another of the font's glyphs fits the capture better than the
// redraw's by this many noise sigmas; a part of the pattern, when its reds taken away do.
inline constexpr double kGlyphEvidence = 4.0;
inline constexpr double kPatternEvidence = 6.0;
// Edges spread wider than this (Gaussian sigma, picture pixels) can hide a changed pixel
// (a few of the pattern's light dots taken away). Up to the second limit a changed letter
// or a square of dense reds still shows, and the tests, calibrated on the capture itself,
// still see no change that is not there: such a capture is "altered" where they find a
// change, and "too blurred" where they find none, never "genuine".
inline constexpr double kLargestBlurSigma = 0.6;
inline constexpr double kLargestBlurSigmaForChanges = 0.8;
// The capture's reds follow the redraw's, over blocks of 8 x 8 pixels, with at least this
// correlation, wherever they stand this far above their noise across the face.
inline constexpr double kLeastRedsCorrelation = 0.85;
inline constexpr double kLeastRednessSpread = 5.0;
// "too blurred: ...", for edges spread with the Gaussian sigma `sigma` (picture pixels).
std::string tooBlurredReason(double sigma);
// Edges that stray further than this beyond any registration allowed, and beyond what the
// flat paper strays, as a fraction of their contrast, were not lined up.
inline constexpr double kMostEdgeRinging = 0.3;
// Each class must stand this many of a pixel's noise sigmas away from the ground (a
// tile's sums see four times further).
inline constexpr double kLeastContrast = 3.0;

// `straightened`: 584*s x 213*s samples; `redraw`, `palette`: the screen of the cheque the
// capture should show.
Judgement judgeCapture(const RgbImage& straightened, const Framebuffer& redraw, const Palette& palette);

} // namespace paper

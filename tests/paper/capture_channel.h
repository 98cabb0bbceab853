#pragma once
// A simulated print and capture: a printed page's raster goes through a printer (tone
// curve, halftone screen, dot gain, paper white and grain) and comes back as a flatbed
// scan or a phone photo of the sheet (perspective on a desk, light, lens blur, sensor
// noise, lens distortion), then as a JPEG or PNG file. Every effect's strength is a
// parameter with a stated range, drawn from a seed; the capture comes with its ground
// truth, where each point of the slip landed in it.
#include "paper/print_layout.h"
#include "paper/rgb_image.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace channel {

// Linear light, 0 (black) to 1 (white), red, green, blue.
using LinearColour = std::array<double, 3>;

// The printer: a 600 dpi laser-like device printing cyan, magenta, yellow and black.
inline constexpr double kPrinterDotsPerInch = 600;
struct PrintEffects {
    double toneGamma = 1;       // 0.8 - 1.25: each ink's coverage raised to this before screening
    double screenLinesPerInch = 0; // 100 - 150: clustered-dot screen (a laser's); 0: error diffusion (an inkjet's), 30 % of prints
    double screenAngleDegrees = 0; // 0 - 90: the black screen's; the others at +15, +45, +75
    double dotBlurDots = 0;     // 0.4 - 1.0: ink spreading, a Gaussian in printer dots
    double dotSpread = 0;       // 0 - 0.25: dot gain, coverage at a dot's edge grown by this share
    LinearColour paperWhite{0.9, 0.9, 0.9}; // 0.80 - 0.97 each, tinted up to 0.03 apart
    double grain = 0;           // 0.005 - 0.025: the paper's mottle, relative
    double sheetMarginMm = 10;  // 4 - 15: the sheet cut out around the slip
};

enum class CaptureKind { scan, photo };

// Both captures are a camera over the sheet's plane: a scan is the flat, upright case.
struct CaptureEffects {
    CaptureKind kind = CaptureKind::photo;
    int frameWidth = 4000, frameHeight = 3000; // photo: 4000 x 3000 either way up; scan: the sheet and a margin
    double scanDotsPerInch = 300; // scan: 150, 200, 300, 400 or 600
    double chequeWidthPixels = 2000; // photo: 1,000 - 4,000 (less where the slip would not fit)
    double rotationDegrees = 0;   // photo: any, 0 - 360; scan: -3 - 3
    double tiltDegrees = 0;       // photo: 0 - 30, about an axis in the paper's plane
    double tiltAxisDegrees = 0;   // photo: 0 - 360, that axis's direction
    double placeX = 0.5, placeY = 0.5; // 0 - 1: where the slip lies in the room the frame leaves it
    double cutOff = 0;            // share of the slip's width pushed out of the frame (0 inside the envelope)
    double focalPixels = 2900;    // photo: a phone's main camera, about 69 degrees across 4000 pixels
    double exposure = 0.95;       // 0.85 - 1.05: linear gain, paper white at full light near 1
    LinearColour whiteBalance{1, 1, 1}; // 0.94 - 1.06 each
    double lightGradient = 0;     // photo: 0 - 0.35, light falling off across the frame; scan: 0 - 0.03
    double lightDirectionDegrees = 0; // 0 - 360
    double vignetting = 0;        // photo: 0.1 - 0.35 of the light lost at the frame's corners; scan: 0
    LinearColour backdrop{0.3, 0.2, 0.1}; // photo: a desk of any colour, 0.02 - 0.8 each; scan: the lid, a grey 0.7 - 0.9
    double blurPixels = 0.5;      // lens or scanner blur, Gaussian sigma in capture pixels: photo 0.4 - 1.0, scan 0.35 - 0.7
    double readNoise = 0.004;     // sensor noise, linear sigma: photo 0.002 - 0.008, scan 0.001 - 0.003
    double shotNoise = 0.01;      // sigma at full light, growing with the square root of light: photo 0.005 - 0.02, scan 0 - 0.005
    double radialDistortion = 0;  // photo: -0.003 - 0.003 (at the frame's corner, relative); scan: 0
    double cameraGamma = 1;       // photo: 0.9 - 1.1, the camera's own tone on top of sRGB; scan: 1
};

struct FileEffects {
    bool jpeg = true;
    int quality = 85; // 60 - 95
};

struct ChannelSettings {
    PrintEffects print;
    CaptureEffects capture;
    FileEffects file;
    std::uint64_t noiseSeed = 1; // the paper's mottle, the desk's texture, the sensor's noise
};

// Settings drawn from `seed`, each inside the ranges above.
ChannelSettings drawSettings(std::uint64_t seed, CaptureKind kind);
// The settings in one line, to say which capture a failure came from.
std::string describe(const ChannelSettings& settings);

struct CapturePosition {
    double x, y; // capture pixels, pixel (i, j) covering [i, i+1) x [j, j+1)
};

// Where the paper lands in the capture: the sheet's plane (page millimetres) through a
// homography, then radial distortion about the frame's centre.
struct CaptureTruth {
    std::array<double, 9> pageToIdeal{}; // row by row
    double distortion = 0, centreX = 0, centreY = 0, cornerRadius = 1;
    paper::SlipPoint slipOnPage{};       // the slip's origin on the page, mm

    CapturePosition toCapture(paper::SlipPoint slip) const;
    // Capture pixels a millimetre of the paper at the slip's point, the mean of both ways.
    double pixelsPerMm(paper::SlipPoint slip) const;
};

// A printed page's raster, as the print writes it.
struct PageRaster {
    const RgbImage& image;
    double dotsPerInch;
    paper::SlipPoint slipOnPage; // the slip's origin, mm from the page's top left corner
};

struct SimulatedCapture {
    RgbImage image;                 // what the camera saw, before the file's compression
    std::vector<std::uint8_t> file; // the JPEG or PNG
    std::string extension;          // ".jpg" or ".png"
    CaptureTruth truth;
};

SimulatedCapture simulateCapture(const PageRaster& page, const ChannelSettings& settings);

// The file's bytes alone, for images made otherwise.
std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, int quality);

} // namespace channel

#pragma once
// Straightened captures made from a redraw, for the judging's tests and benchmarks: each
// picture pixel printed as a square of its class's ink, blurred, lit unevenly, shifted by a
// registration error, through a tone curve, with sensor noise and JPEG compression.
#include "display/device.h"
#include "paper/rgb_image.h"

#include <array>
#include <cstdint>

struct CaptureChannel {
    int samplesPerPixel = 4;
    double blurSigma = 0.25;            // picture pixels
    double shiftX = 0, shiftY = 0;      // registration error, picture pixels
    // Each attribute's ink as linear reflectance; the paper around the cheque area.
    std::array<std::array<double, 3>, kAttributeCount> ink{};
    std::array<double, 3> paper{0.85, 0.85, 0.8};
    double exposure = 1.0;              // multiplies the light
    double lightSlope = 0.0;            // the light's rise from left to right, as a fraction
    double vignetting = 0.0;            // the light's fall at the corners, as a fraction
    double gamma = 2.2;                 // the camera's tone curve: level = light^(1/gamma)
    double noiseLevels = 1.5;           // sensor noise, 8-bit levels (one sigma)
    int jpegQuality = 0;                // 0: no JPEG
    std::uint32_t seed = 1;
};

// The inks a printer would lay from the palette, tinted by the paper's white.
CaptureChannel channelFor(const Palette& palette, std::array<double, 3> paperTint = {1.0, 1.0, 1.0});

RgbImage syntheticCapture(const Framebuffer& redraw, const CaptureChannel& channel);

// A JPEG of the image at the quality, and back: what a camera's compression does.
RgbImage throughJpeg(const RgbImage& image, int quality);
// A JPEG file's bytes.
std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, int quality);

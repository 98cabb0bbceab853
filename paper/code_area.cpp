/*
 * Builds the straightened square by walking its own pixels and asking, through toCapture, where
 * each one's centre falls in the capture, so no output pixel is missed.
 */
#include "paper/code_area.h"

#include "paper/print_layout.h"

#include <cmath>

namespace paper {

namespace {

constexpr double kPixelsPerModule = 5.0;
constexpr double kAreaMm = 48.0;

} // namespace

CodeArea straightenedCodeArea(const RgbImage& capture, const CaptureGeometry& where) {
    const double step = kQrModuleMm / kPixelsPerModule;
    const double left = kQrLeftMm - 2.0, top = kQrTopMm - 2.0;
    CodeArea area;
    // A step is 0.7 / 5 = 0.14 mm, and 48 / 0.14 = 342.86 is cut to 342 pixels a side.
    area.side = int(kAreaMm / step);
    const int side = area.side;
    area.luminance.assign(std::size_t(side) * std::size_t(side), 255);
    for (int v = 0; v < side; ++v)
        for (int u = 0; u < side; ++u) {
            CapturePoint c = where.toCapture({left + (u + 0.5) * step, top + (v + 0.5) * step});
            // Floored before the cast: -0.3 becomes -1 and is skipped, where a bare cast would
            // give column 0.
            int x = int(std::floor(c.x)), y = int(std::floor(c.y));
            if (x < 0 || y < 0 || x >= capture.width || y >= capture.height) continue;
            // The nearest pixel: the code's modules are wide enough that bilinear buys nothing.
            const std::uint8_t* p = &capture.rgb[(std::size_t(y) * std::size_t(capture.width) + std::size_t(x)) * 3];
            area.luminance[std::size_t(v) * std::size_t(side) + std::size_t(u)] =
                std::uint8_t((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
        }
    return area;
}

} // namespace paper

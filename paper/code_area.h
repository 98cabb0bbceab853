#pragma once
// The printed QR code's part of a capture, straightened to a square of grey levels: what
// a QR reader is given first, natively and on the page, so that both read the same pixels.
#include "paper/capture_geometry.h"

#include <cstdint>
#include <vector>

namespace paper {

struct CodeArea {
    int side = 0; // pixels each way
    std::vector<std::uint8_t> luminance;
};

// The largest code the print makes and its quiet zone, with a margin, at five pixels a
// module (a reader needs at least three); paper white where it lies beyond the capture.
CodeArea straightenedCodeArea(const RgbImage& capture, const CaptureGeometry& where);

} // namespace paper

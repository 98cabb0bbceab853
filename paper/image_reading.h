#pragma once
// Reading a capture of a printed cheque from a file: a JPEG (through libjpeg-turbo) or a
// PNG (through libpng), as 8-bit RGB. The dimensions are checked from the header before
// anything large is allocated.
#include "paper/rgb_image.h"

#include <string>
#include <variant>

namespace paper {

// The largest capture taken: 100 megapixels, far beyond any phone or a 600 dpi scan of a page.
inline constexpr long kLargestCapturePixels = 100'000'000;

// The picture, or one line saying why it cannot be read.
std::variant<RgbImage, std::string> readCaptureFile(const std::string& path);

} // namespace paper

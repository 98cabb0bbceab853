/*
 * Concatenates three bytes for each palette entry and one for each pixel, reserving the exact
 * total first so no append reallocates.
 */
#include "screen_files/raw_image.h"

std::vector<std::uint8_t> screenRawBytes(const Framebuffer& pixels, const Palette& palette) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(3 * palette.size() + pixels.size());
    for (const Rgb6& entry : palette) bytes.insert(bytes.end(), {entry.red, entry.green, entry.blue});
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

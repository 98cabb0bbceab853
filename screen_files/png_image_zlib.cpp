// The PNG files of png_image.h written with zlib alone, where there is no libpng: the
// same pictures and texts.
#include "app/version.h"
#include "screen_files/png_bytes.h"
#include "screen_files/png_image.h"

namespace {

PngTexts textsNaming(std::string_view reference) {
    PngTexts texts;
    if (!reference.empty()) texts.emplace_back(kReferenceKeyword, std::string(reference.substr(0, kLongestWrittenReference)));
    texts.emplace_back(kSoftwareKeyword, std::string("cheque12 ") + kVersion);
    return texts;
}

} // namespace

std::vector<std::uint8_t> encodeScreenPng(const Framebuffer& pixels, const Palette& palette,
                                          std::string_view reference) {
    return screenPngBytes(pixels, palette, textsNaming(reference));
}

std::vector<std::uint8_t> encodeColourPng(int width, int height, bool alpha,
                                          const std::vector<std::uint8_t>& pixels,
                                          std::string_view reference, double dotsPerInch) {
    return colourPngBytes(width, height, alpha, pixels, textsNaming(reference), dotsPerInch);
}

#pragma once
// The screen as the bytes of a PNG file, made with zlib alone (there is no libpng for
// Windows here): 4 bits a pixel, the attribute, with the 16-colour palette, and text
// chunks naming what the picture is.
#include "display/device.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using PngTexts = std::vector<std::pair<std::string, std::string>>; // keyword, Latin-1 text

std::vector<std::uint8_t> screenPngBytes(const Framebuffer& pixels, const Palette& palette,
                                         const PngTexts& texts);

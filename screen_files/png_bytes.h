#pragma once
// PNG files made with zlib alone, for the builds with no libpng (Windows'): the screen at 4
// bits a pixel, the attribute, with the 16-colour palette; and pictures in full colour.
// Text chunks name what the picture is.
#include "display/device.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using PngTexts = std::vector<std::pair<std::string, std::string>>; // keyword, Latin-1 text

std::vector<std::uint8_t> screenPngBytes(const Framebuffer& pixels, const Palette& palette,
                                         const PngTexts& texts);
// A width x height picture of red, green, blue (and alpha, with `alpha`) bytes, row by
// row; with `dotsPerInch`, the resolution it prints at. Empty if `pixels` is not that size.
std::vector<std::uint8_t> colourPngBytes(int width, int height, bool alpha, const std::vector<std::uint8_t>& pixels,
                                         const PngTexts& texts, double dotsPerInch = 0);

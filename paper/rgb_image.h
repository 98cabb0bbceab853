#pragma once
// A picture in full colour: 8-bit sRGB, 3 bytes a pixel, row by row. Pixel (i, j) covers
// [i, i+1) x [j, j+1): its centre is (i+0.5, j+0.5).
#include <cstdint>
#include <vector>

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

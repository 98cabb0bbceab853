#pragma once
// Reading a PNG that someone hands in to be checked against the cheque it names: the
// program's own indexed PNG, an RGB or RGBA PNG of the 640 x 480 screen, or a screenshot
// of a window or page showing the screen at a whole scale (2x, 3x, ...), cut to just the
// picture's rectangle. Whatever the file's form, each screen pixel comes out as the one
// colour it shows.
#include "paper/rgb_image.h"
#include "screen_files/png_reading.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The largest scale read: a 10240 x 7680 screenshot.
inline constexpr int kLargestScale = 16;

struct PictureToCheck {
    // 640 x 480, row by row: 0xRRGGBB, or kNoOneColour (also for a square of screenshot
    // pixels that are not all alike)
    std::vector<std::uint32_t> colours;
    int scale = 1;                      // screenshot pixels to a screen pixel, each way
    std::string reference;              // the "cheque12" text chunk, "" if it has none
};

// A file that is no screenshot of the program: not a PNG, or not the screen's size at a
// whole scale. It may be a photo or a scan of a printed cheque.
struct NotAScreen {
    std::string reason;
};

// The picture; or why it cannot be read, in a few words; or why it is not a screen.
using PictureRead = std::variant<PictureToCheck, std::string, NotAScreen>;
PictureRead readPictureToCheck(const std::string& path);

// Any PNG as 8-bit RGB (transparency dropped), of at most `largestPixels` pixels: the
// header is checked before the pixels are allocated, and libpng's own allocations for
// chunks are capped.
using ColourPictureRead = std::variant<RgbImage, std::string>;
ColourPictureRead readColourPicture(const std::string& path, long long largestPixels);
// The line for a picture over the limit, naming the limit.
std::string tooLargeLine(long long width, long long height, long long largestPixels);

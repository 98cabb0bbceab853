#pragma once
// What a printed cheque's page holds, as filled rectangles in slip millimetres (see
// print_layout.h): the cheque area's picture pixels, the four marks, the QR code's dark
// modules and the font pixels of the text under the code, each one colour on white paper.
// The PDF writer and the rasteriser below both draw this one description.
#include "display/device.h"
#include "paper/print_layout.h"
#include "paper/rgb_image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace paper {

struct Rgb8 {
    std::uint8_t red, green, blue;
    bool operator==(const Rgb8&) const = default;
};
inline constexpr Rgb8 kPaperWhite{255, 255, 255};
inline constexpr Rgb8 kInkBlack{0, 0, 0};

enum class PrintedPart { picture, mark, code, text };

// Runs of equal colour along a row are one rectangle, which keeps the list short.
struct PrintedRectangle {
    double left, top, right, bottom; // slip mm; rectangles that meet share their edges' values
    Rgb8 colour;
    PrintedPart part;
};

// A QR code's modules, from an encoder: size x size, row by row, true for dark.
struct QrModules {
    int size = 0;
    std::vector<bool> dark;
};

struct PrintedPage {
    PaperSize paper;
    SlipPoint slipOnPage;       // mm from the page's top left corner to the slip's origin
    RgbImage cheque;            // the cheque area, one pixel a picture pixel (584 x 213)
    int codeModules = 0;        // the QR code's side, in modules, quiet zone left out
    std::vector<PrintedRectangle> rectangles; // in drawing order; none overlap
};

// The cheque area of a screen, a pixel a picture pixel.
RgbImage chequeAreaOf(const Framebuffer& screen, const Palette& palette);

// The text printed under the code: the reference, the signing key's id when it is
// signed, then the program's name and version.
std::vector<std::string> printedTextLines(const std::string& reference, const std::string& keyId = "");

// The page: `cheque` must be kChequeWidthPixels x kChequeHeightPixels; `textLines` in
// code page 437, one line a text row.
PrintedPage layOutPage(const RgbImage& cheque, const QrModules& code, std::span<const std::string> textLines,
                       const PaperSize& paper);

// The QR code's place on the slip, quiet zone included, in mm.
double codeSideMm(const PrintedPage& page);

// The page as pixels at `dotsPerInch`, white where nothing is printed. Each rectangle's
// edges are rounded to the nearest pixel edge: a pixel takes a rectangle's colour when its
// centre lies inside it, so every pixel is one printed colour (no blend at edges), and
// rectangles that meet leave neither gap nor overlap.
RgbImage rasterisePage(const PrintedPage& page, double dotsPerInch);

// The same page with each pixel the mix, in linear light, of the colours over it by the
// share of its area each covers, the rest paper white: as a printer's dots and a scanner's
// cells take a square that does not fall on their grid. A thin rule keeps its weight at
// every dot pitch, where rounding would print it a whole dot too wide or too narrow.
RgbImage rasterisePageBlended(const PrintedPage& page, double dotsPerInch);

// Where a point of the slip lies in that raster, in pixel coordinates (pixel (i, j) covers
// [i, i+1) x [j, j+1)).
SlipPoint slipToRaster(const PrintedPage& page, double dotsPerInch, SlipPoint onSlip);

} // namespace paper

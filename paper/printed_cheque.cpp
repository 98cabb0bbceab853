/*
 * Copies the cheque area off a screen, lays it out with marks, QR code and text as coloured
 * rectangles in millimetres, and draws that page as pixels. layOutPage sends the picture, the code
 * and the text through addGrid, which merges equal neighbours along a row. Both rasterisers start
 * from blankPage's white paper and convert edges with slipToRaster, so they agree on where an edge
 * falls and differ only in how they treat pixels it cuts. Nothing is shared between calls; the
 * PrintedPage carries it all.
 */
#include "paper/printed_cheque.h"

#include "app/version.h"
#include "display/font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace paper {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr int kGlyphWidth = 8, kGlyphHeight = 16;

// There is no bounds check, so x and y must lie inside the image. Widening y first keeps the
// offset from being computed in int.
Rgb8 pixelAt(const RgbImage& image, int x, int y) {
    const std::uint8_t* p = &image.rgb[(std::size_t(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// A grid of cells of `cellMm` square at (left, top): each row's runs of one colour become
// one rectangle; cells whose colour is nullopt are left as paper.
template <typename CellColour>
void addGrid(std::vector<PrintedRectangle>& into, double left, double top, double cellMm, int columns,
             int rows, PrintedPart part, CellColour colourOf) {
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns;) {
            std::optional<Rgb8> colour = colourOf(x, y);
            // Cells of colours A A B become the runs [0, 2) and [2, 3). Two empty cells also
            // compare equal, so a stretch of bare paper is skipped in one step.
            int end = x + 1;
            while (end < columns && colourOf(end, y) == colour) ++end;
            // A run's right edge and the next run's left edge come from the same expression with
            // the same index, as do the edges of successive rows. They are therefore identical
            // doubles, which lets the rasterisers join them without a seam.
            if (colour)
                into.push_back({left + x * cellMm, top + y * cellMm, left + end * cellMm, top + (y + 1) * cellMm, *colour,
                                part});
            x = end;
        }
    }
}

} // namespace

RgbImage chequeAreaOf(const Framebuffer& screen, const Palette& palette) {
    RgbImage cheque{kChequeWidthPixels, kChequeHeightPixels, {}};
    cheque.rgb.reserve(std::size_t(cheque.width) * cheque.height * 3);
    // The area's right and bottom are its last pixels, hence <=. The bytes appended fit the width
    // and height set above only while kChequeArea and the two size constants agree.
    for (int y = kChequeArea.top; y <= kChequeArea.bottom; ++y) {
        for (int x = kChequeArea.left; x <= kChequeArea.right; ++x) {
            const Rgb6 level = palette[screen[y * kScreenWidth + x]];
            cheque.rgb.insert(cheque.rgb.end(),
                              {eightBitLevel(level.red), eightBitLevel(level.green), eightBitLevel(level.blue)});
        }
    }
    return cheque;
}

std::vector<std::string> printedTextLines(const std::string& reference, const std::string& keyId) {
    std::vector<std::string> lines{reference};
    if (!keyId.empty()) lines.push_back("signed by " + keyId);
    lines.push_back(std::string("cheque12 ") + kVersion);
    return lines;
}

PrintedPage layOutPage(const RgbImage& cheque, const QrModules& code, std::span<const std::string> textLines,
                       const PaperSize& paper) {
    // The module count has to be in the page already here, because codeSideMm reads it further
    // down to place the text.
    PrintedPage page{paper, {chequeLeftOnPageMm(paper), kChequeTopOnPageMm}, cheque, code.size, {}};
    auto& rectangles = page.rectangles;

    // The picture's corner is the slip's origin. Every pixel yields a colour, so white ones become
    // rectangles too.
    addGrid(rectangles, 0, 0, kMillimetresPerPicturePixel, cheque.width, cheque.height, PrintedPart::picture,
            [&](int x, int y) { return std::optional<Rgb8>(pixelAt(cheque, x, y)); });

    for (const SlipPoint& centre : kMarkCentres)
        rectangles.push_back({centre.x - kMarkSideMm / 2, centre.y - kMarkSideMm / 2, centre.x + kMarkSideMm / 2,
                              centre.y + kMarkSideMm / 2, kInkBlack, PrintedPart::mark});

    // The grid starts inside the quiet zone, which gets no rectangles and stays bare paper.
    const double codeLeft = kQrLeftMm + kQrQuietModules * kQrModuleMm;
    const double codeTop = kQrTopMm + kQrQuietModules * kQrModuleMm;
    addGrid(rectangles, codeLeft, codeTop, kQrModuleMm, code.size, code.size, PrintedPart::code,
            [&](int x, int y) {
                return code.dark[std::size_t(y) * code.size + x] ? std::optional(kInkBlack) : std::nullopt;
            });

    // Each line in the program's font, a font pixel a picture pixel's size.
    const double fontPixel = kMillimetresPerPicturePixel;
    double lineTop = kQrTopMm + codeSideMm(page) + kTextGapMm;
    for (const std::string& line : textLines) {
        addGrid(rectangles, kQrLeftMm, lineTop, fontPixel, int(line.size()) * kGlyphWidth, kGlyphHeight,
                PrintedPart::text, [&](int x, int y) {
                    // The cast matters where char is signed: codes above 127 would otherwise index
                    // before the table. Column 10 of a line is letter 1, column 2, which is bit 5,
                    // since the top bit is a glyph's leftmost pixel.
                    const Glyph& glyph = kFontGlyphs[std::uint8_t(line[x / kGlyphWidth])];
                    bool ink = (glyph[y] >> (7 - x % kGlyphWidth)) & 1;
                    return ink ? std::optional(kInkBlack) : std::nullopt;
                });
        // An empty line draws nothing but still takes up its row.
        lineTop += kGlyphHeight * fontPixel;
    }
    return page;
}

double codeSideMm(const PrintedPage& page) { return (page.codeModules + 2 * kQrQuietModules) * kQrModuleMm; }

// At 254 dots per inch the scale is 10 pixels a millimetre, so a point 3 mm along a slip that
// starts 20 mm into the page lands at 230. The result is not rounded or clipped; callers do that.
SlipPoint slipToRaster(const PrintedPage& page, double dotsPerInch, SlipPoint onSlip) {
    const double scale = dotsPerInch / kMillimetresPerInch;
    return {(page.slipOnPage.x + onSlip.x) * scale, (page.slipOnPage.y + onSlip.y) * scale};
}

// The page's paper at `dotsPerInch`, white.
static RgbImage blankPage(const PrintedPage& page, double dotsPerInch) {
    const double scale = dotsPerInch / kMillimetresPerInch;
    RgbImage image;
    // Rounded to whole pixels: 210 mm at 300 dots per inch is 2480.3, so 2480.
    image.width = int(std::lround(page.paper.widthMm * scale));
    image.height = int(std::lround(page.paper.heightMm * scale));
    image.rgb.assign(std::size_t(image.width) * image.height * 3, 255);
    return image;
}

RgbImage rasterisePage(const PrintedPage& page, double dotsPerInch) {
    RgbImage image = blankPage(page, dotsPerInch);
    // A pixel's centre i + 0.5 lies in [a, b) exactly for i from ceil(a - 0.5) to ceil(b - 0.5) - 1.
    auto firstPixel = [](double edge, int limit) { return std::clamp(int(std::ceil(edge - 0.5)), 0, limit); };
    for (const PrintedRectangle& r : page.rectangles) {
        const SlipPoint topLeft = slipToRaster(page, dotsPerInch, {r.left, r.top});
        const SlipPoint bottomRight = slipToRaster(page, dotsPerInch, {r.right, r.bottom});
        // Edges at 2.3 and 4.6 give pixels 2 to 4, and a neighbour starting at 4.6 begins at 5. A
        // rectangle from 2.6 to 3.4 holds no centre and leaves no pixel. The clamp cuts off what
        // lies beyond the page.
        const int left = firstPixel(topLeft.x, image.width), right = firstPixel(bottomRight.x, image.width);
        const int top = firstPixel(topLeft.y, image.height), bottom = firstPixel(bottomRight.y, image.height);
        for (int y = top; y < bottom; ++y) {
            std::uint8_t* p = &image.rgb[(std::size_t(y) * image.width + left) * 3];
            for (int x = left; x < right; ++x, p += 3) {
                p[0] = r.colour.red;
                p[1] = r.colour.green;
                p[2] = r.colour.blue;
            }
        }
    }
    return image;
}

RgbImage rasterisePageBlended(const PrintedPage& page, double dotsPerInch) {
    RgbImage image = blankPage(page, dotsPerInch);
    // Shares must be added as amounts of light, not as sRGB levels: half black and half white is
    // 0.5 here, which encodes to 188 rather than 128.
    auto linear = [](std::uint8_t level) {
        const double v = level / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    auto encoded = [](double v) {
        v = std::clamp(v, 0.0, 1.0);
        v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        return std::uint8_t(std::lround(v * 255));
    };
    // The rectangles over each row, so that a row's mix is made in one pass.
    struct Placed { double left, top, right, bottom; std::array<double, 3> colour; };
    std::vector<Placed> placed;
    std::vector<std::vector<std::uint32_t>> byRow(std::size_t(image.height));
    for (const PrintedRectangle& r : page.rectangles) {
        const SlipPoint a = slipToRaster(page, dotsPerInch, {r.left, r.top});
        const SlipPoint b = slipToRaster(page, dotsPerInch, {r.right, r.bottom});
        // Rounded outwards, unlike rasterisePage, so that rows only partly covered count: 2.3 to
        // 4.6 touches rows 2, 3 and 4.
        const int first = std::clamp(int(std::floor(a.y)), 0, image.height);
        const int last = std::clamp(int(std::ceil(b.y)), 0, image.height);
        if (first >= last || b.x <= 0 || a.x >= image.width) continue;
        // The index is the place the rectangle takes in the push_back just below, so the skip
        // above must come before both.
        for (int y = first; y < last; ++y) byRow[std::size_t(y)].push_back(std::uint32_t(placed.size()));
        placed.push_back({a.x, a.y, b.x, b.y, {linear(r.colour.red), linear(r.colour.green), linear(r.colour.blue)}});
    }
    auto overlap = [](double from, double to, int pixel) {
        // The length of a pixel that the span covers: for 2.3 to 4.6, pixel 2 gets 0.7, pixel 3
        // gets 1 and pixel 4 gets 0.6. Without a meeting it is 0.
        return std::max(0.0, std::min(to, pixel + 1.0) - std::max(from, double(pixel)));
    };
    // Four numbers a pixel: the red, green and blue sums weighted by share, then the share covered
    // so far. One row's buffer is reused, so it is cleared before each row that has rectangles.
    std::vector<double> mix(std::size_t(image.width) * 4);
    for (int y = 0; y < image.height; ++y) {
        if (byRow[std::size_t(y)].empty()) continue;
        std::fill(mix.begin(), mix.end(), 0.0);
        for (std::uint32_t index : byRow[std::size_t(y)]) {
            const Placed& r = placed[index];
            const double down = overlap(r.top, r.bottom, y);
            const int first = std::max(0, int(std::floor(r.left))), last = std::min(image.width, int(std::ceil(r.right)));
            for (int x = first; x < last; ++x) {
                // Height times width covered is area: 0.5 down and 0.7 across make 0.35.
                const double share = down * overlap(r.left, r.right, x);
                double* m = &mix[std::size_t(x) * 4];
                for (int c = 0; c < 3; ++c) m[c] += share * r.colour[std::size_t(c)];
                m[3] += share;
            }
        }
        std::uint8_t* p = &image.rgb[std::size_t(y) * image.width * 3];
        for (int x = 0; x < image.width; ++x, p += 3) {
            const double* m = &mix[std::size_t(x) * 4];
            if (m[3] <= 0) continue;
            // Paper white is 1 in each linear channel, so the uncovered share can be added to all
            // three as it is. The max absorbs sums that rounding takes slightly over 1.
            const double paper = std::max(0.0, 1 - m[3]);
            for (int c = 0; c < 3; ++c) p[c] = encoded(m[c] + paper);
        }
    }
    return image;
}

} // namespace paper

#include "display/font.h"
#include "paper/printed_cheque.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace paper;

Rgb8 rasterPixel(const RgbImage& image, int x, int y) {
    const std::uint8_t* p = &image.rgb[(std::size_t(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// The raster's pixel whose centre lies nearest a point of the slip.
Rgb8 rasterAt(const RgbImage& image, const PrintedPage& page, double dpi, SlipPoint onSlip) {
    SlipPoint at = slipToRaster(page, dpi, onSlip);
    return rasterPixel(image, int(std::floor(at.x)), int(std::floor(at.y)));
}

// A cheque area of runs of random lengths in colours of a small set, as a pattern makes.
RgbImage chequeOfRuns(unsigned seed) {
    std::mt19937 random(seed);
    const Rgb8 colours[] = {{121, 121, 121}, {255, 0, 0}, {202, 0, 0}, {0, 0, 0}, {222, 222, 222}};
    RgbImage cheque{kChequeWidthPixels, kChequeHeightPixels, {}};
    Rgb8 colour = colours[0];
    for (int i = 0; i < cheque.width * cheque.height; ++i) {
        if (random() % 4 == 0) colour = colours[random() % 5];
        cheque.rgb.insert(cheque.rgb.end(), {colour.red, colour.green, colour.blue});
    }
    return cheque;
}

QrModules codeOfSize(int size, unsigned seed) {
    std::mt19937 random(seed);
    QrModules code{size, std::vector<bool>(std::size_t(size) * size)};
    for (std::size_t i = 0; i < code.dark.size(); ++i) code.dark[i] = random() % 2;
    return code;
}

const std::vector<std::string> kLines = {"2026-12-24T12:34:56.78/3", "cheque12 1.0.0"};

TEST(PrintedCheque, EveryRasterPixelOfTheChequeTakesThePicturePixelUnderItsCentre) {
    const RgbImage cheque = chequeOfRuns(1);
    const PrintedPage page = layOutPage(cheque, codeOfSize(29, 2), kLines, kA4);
    for (double dpi : {150.0, 300.0, 600.0, 1200.0}) {
        SCOPED_TRACE(dpi);
        const RgbImage raster = rasterisePage(page, dpi);
        const double mmPerPixel = 25.4 / dpi;
        const SlipPoint topLeft = slipToRaster(page, dpi, {0, 0});
        const SlipPoint bottomRight = slipToRaster(page, dpi, {kChequeWidthMm, kChequeHeightMm});
        long wrong = 0, sampled = 0;
        // A pixel or two beyond the cheque's edges too: paper there, never a picture colour.
        for (int y = int(topLeft.y) - 2; y < int(bottomRight.y) + 2; ++y) {
            for (int x = int(topLeft.x) - 2; x < int(bottomRight.x) + 2; ++x) {
                const double mmX = (x + 0.5) * mmPerPixel - page.slipOnPage.x;
                const double mmY = (y + 0.5) * mmPerPixel - page.slipOnPage.y;
                const int px = int(std::floor(mmX / kMillimetresPerPicturePixel));
                const int py = int(std::floor(mmY / kMillimetresPerPicturePixel));
                Rgb8 expected = kPaperWhite;
                if (px >= 0 && py >= 0 && px < cheque.width && py < cheque.height) {
                    const std::uint8_t* p = &cheque.rgb[(std::size_t(py) * cheque.width + px) * 3];
                    expected = {p[0], p[1], p[2]};
                }
                wrong += rasterPixel(raster, x, y) != expected;
                ++sampled;
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << sampled;
    }
}

// The blended raster: a pixel wholly inside a picture pixel is its colour, exactly; a pixel
// an edge crosses is the two colours' mix by area in linear light; and the picture's weight
// (its light summed in linear light over the cheque) is the picture's at any dot pitch,
// where rounding edges to whole pixels would print a thin rule a dot too wide or narrow.
TEST(PrintedCheque, TheBlendedRasterMixesEachPixelByTheAreaOverIt) {
    const RgbImage cheque = chequeOfRuns(11);
    const PrintedPage page = layOutPage(cheque, codeOfSize(29, 2), kLines, kA4);
    auto linear = [](double level) {
        const double v = level / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    for (double dpi : {150.0, 200.0, 300.0, 600.0}) {
        SCOPED_TRACE(dpi);
        const RgbImage blended = rasterisePageBlended(page, dpi);
        const RgbImage rounded = rasterisePage(page, dpi);
        ASSERT_EQ(blended.width, rounded.width);
        ASSERT_EQ(blended.height, rounded.height);
        const double pixelMm = 25.4 / dpi;
        const SlipPoint topLeft = slipToRaster(page, dpi, {0, 0});
        const SlipPoint bottomRight = slipToRaster(page, dpi, {kChequeWidthMm, kChequeHeightMm});
        long insideWrong = 0, inside = 0;
        double rasterLight = 0, pictureLight = 0;
        for (int y = int(topLeft.y) - 1; y <= int(bottomRight.y) + 1; ++y)
            for (int x = int(topLeft.x) - 1; x <= int(bottomRight.x) + 1; ++x) {
                const Rgb8 seen = rasterPixel(blended, x, y);
                rasterLight += linear(seen.green) - 1;
                // A pixel whose four corners lie in one picture pixel takes its colour alone.
                const double mmX = x * pixelMm - page.slipOnPage.x, mmY = y * pixelMm - page.slipOnPage.y;
                const int px = int(std::floor(mmX / kMillimetresPerPicturePixel));
                const int py = int(std::floor(mmY / kMillimetresPerPicturePixel));
                const int qx = int(std::floor((mmX + pixelMm) / kMillimetresPerPicturePixel - 1e-9));
                const int qy = int(std::floor((mmY + pixelMm) / kMillimetresPerPicturePixel - 1e-9));
                if (px == qx && py == qy && px >= 0 && py >= 0 && px < cheque.width && py < cheque.height) {
                    const std::uint8_t* p = &cheque.rgb[(std::size_t(py) * cheque.width + px) * 3];
                    insideWrong += seen != Rgb8{p[0], p[1], p[2]};
                    ++inside;
                }
            }
        for (std::size_t i = 1; i < cheque.rgb.size(); i += 3) pictureLight += linear(cheque.rgb[i]) - 1;
        pictureLight *= std::pow(kMillimetresPerPicturePixel / pixelMm, 2);
        EXPECT_EQ(insideWrong, 0) << "of " << inside;
        // Rounding each level to 8 bits is all that may differ.
        EXPECT_NEAR(rasterLight, pictureLight, 2e-3 * std::abs(pictureLight));
    }
}

TEST(PrintedCheque, RunsOfOneColourInARowAreOneRectangle) {
    RgbImage plain{kChequeWidthPixels, kChequeHeightPixels,
                   std::vector<std::uint8_t>(std::size_t(kChequeWidthPixels) * kChequeHeightPixels * 3, 121)};
    const PrintedPage page = layOutPage(plain, codeOfSize(21, 3), {}, kA4);
    EXPECT_EQ(std::count_if(page.rectangles.begin(), page.rectangles.end(),
                            [](const PrintedRectangle& r) { return r.part == PrintedPart::picture; }),
              kChequeHeightPixels);
    // A cheque of changing colours: no two neighbours in a row of the list have one colour.
    const PrintedPage runs = layOutPage(chequeOfRuns(4), codeOfSize(21, 3), {}, kA4);
    for (std::size_t i = 1; i < runs.rectangles.size(); ++i) {
        const PrintedRectangle &a = runs.rectangles[i - 1], &b = runs.rectangles[i];
        if (a.part == PrintedPart::picture && b.part == PrintedPart::picture && a.top == b.top) {
            EXPECT_EQ(a.right, b.left);
            EXPECT_NE(a.colour, b.colour) << "at " << a.right << ", " << a.top;
        }
    }
}

TEST(PrintedCheque, MarksAreSolidSquaresWithClearPaperAroundThem) {
    const PrintedPage page = layOutPage(chequeOfRuns(5), codeOfSize(33, 6), kLines, kA4);
    const double dpi = 300;
    const RgbImage raster = rasterisePage(page, dpi);
    const double half = kMarkSideMm / 2, inside = half - 0.1, outside = half + 0.1;
    for (const SlipPoint& c : kMarkCentres) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.y);
        for (double u = -inside; u <= inside; u += 0.25)
            for (double v = -inside; v <= inside; v += 0.25)
                ASSERT_EQ(rasterAt(raster, page, dpi, {c.x + u, c.y + v}), kInkBlack);
        // A ring just outside the mark and one at the edge of its clear zone: white paper.
        for (double ring : {outside, half + kMarkClearMm - 0.1}) {
            for (double t = -ring; t <= ring; t += 0.1) {
                for (SlipPoint at : {SlipPoint{c.x + t, c.y - ring}, SlipPoint{c.x + t, c.y + ring},
                                     SlipPoint{c.x - ring, c.y + t}, SlipPoint{c.x + ring, c.y + t}})
                    ASSERT_EQ(rasterAt(raster, page, dpi, at), kPaperWhite) << at.x << ", " << at.y;
            }
        }
    }
}

TEST(PrintedCheque, CodeModulesAreWhereTheyBelongInsideAWhiteQuietZone) {
    for (int size : {21, 45, 57}) {
        SCOPED_TRACE(size);
        const QrModules code = codeOfSize(size, unsigned(size));
        const PrintedPage page = layOutPage(chequeOfRuns(7), code, kLines, kLetter);
        EXPECT_DOUBLE_EQ(codeSideMm(page), (size + 8) * kQrModuleMm);
        const double dpi = 600;
        const RgbImage raster = rasterisePage(page, dpi);
        const int side = size + 2 * kQrQuietModules;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int mx = x - kQrQuietModules, my = y - kQrQuietModules;
                const bool dark = mx >= 0 && my >= 0 && mx < size && my < size && code.dark[my * size + mx];
                SlipPoint at{kQrLeftMm + (x + 0.5) * kQrModuleMm, kQrTopMm + (y + 0.5) * kQrModuleMm};
                ASSERT_EQ(rasterAt(raster, page, dpi, at), dark ? kInkBlack : kPaperWhite) << x << ", " << y;
            }
        }
    }
}

TEST(PrintedCheque, TextUnderTheCodeIsTheProgramsFontAtAPicturePixelAFontPixel) {
    const QrModules code = codeOfSize(25, 8);
    const PrintedPage page = layOutPage(chequeOfRuns(9), code, kLines, kA4);
    const double dpi = 600, pixel = kMillimetresPerPicturePixel;
    const RgbImage raster = rasterisePage(page, dpi);
    const double firstLineTop = kQrTopMm + codeSideMm(page) + kTextGapMm;
    for (std::size_t line = 0; line < kLines.size(); ++line) {
        for (std::size_t column = 0; column < kLines[line].size(); ++column) {
            const Glyph& glyph = kFontGlyphs[std::uint8_t(kLines[line][column])];
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 8; ++x) {
                    SlipPoint at{kQrLeftMm + (column * 8 + x + 0.5) * pixel,
                                 firstLineTop + (line * 16 + y + 0.5) * pixel};
                    bool ink = glyph[y] & (0x80 >> x);
                    ASSERT_EQ(rasterAt(raster, page, dpi, at), ink ? kInkBlack : kPaperWhite)
                        << "line " << line << " column " << column << " (" << x << ", " << y << ")";
                }
            }
        }
    }
}

TEST(PrintedCheque, NothingOverlapsAndAllLiesOnThePage) {
    struct Box {
        double left, top, right, bottom;
    };
    auto bounds = [](const PrintedPage& page, PrintedPart part) {
        Box box{1e9, 1e9, -1e9, -1e9};
        for (const PrintedRectangle& r : page.rectangles) {
            if (r.part != part) continue;
            box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                   std::max(box.bottom, r.bottom)};
        }
        return box;
    };
    for (const PaperSize* paper : {&kA4, &kLetter}) {
        SCOPED_TRACE(paper->name);
        // The largest code the longest signed address makes, and the longest text line.
        const std::vector<std::string> lines = {std::string(40, 'W'), "cheque12 1.0.0"};
        const PrintedPage page = layOutPage(chequeOfRuns(10), codeOfSize(77, 11), lines, *paper);
        const Box picture = bounds(page, PrintedPart::picture), code = bounds(page, PrintedPart::code),
                  text = bounds(page, PrintedPart::text);
        EXPECT_DOUBLE_EQ(picture.left, 0);
        EXPECT_DOUBLE_EQ(picture.top, 0);
        EXPECT_NEAR(picture.right, kChequeWidthMm, 1e-9);
        EXPECT_NEAR(picture.bottom, kChequeHeightMm, 1e-9);
        const double quietZone = kQrQuietModules * kQrModuleMm;
        EXPECT_GE(code.top - quietZone, kMarkCentres[3].y + kMarkSideMm / 2 + kMarkClearMm - 1e-9);
        EXPECT_GE(text.top, code.bottom + quietZone);
        for (const PrintedRectangle& r : page.rectangles) {
            EXPECT_GE(page.slipOnPage.x + r.left, 0);
            EXPECT_GE(page.slipOnPage.y + r.top, 0);
            EXPECT_LE(page.slipOnPage.x + r.right, paper->widthMm);
            EXPECT_LE(page.slipOnPage.y + r.bottom, paper->heightMm);
        }
        // The page's raster is the paper's size.
        const RgbImage raster = rasterisePage(page, 150);
        EXPECT_EQ(raster.width, int(std::lround(paper->widthMm / 25.4 * 150)));
        EXPECT_EQ(raster.height, int(std::lround(paper->heightMm / 25.4 * 150)));
    }
}

TEST(Rasteriser, RectanglesThatMeetLeaveNoGapAndNoOverlap) {
    // Two rectangles split at an edge anywhere: every pixel of the row is one of the two.
    std::mt19937 random(12);
    for (int trial = 0; trial < 200; ++trial) {
        const double split = std::uniform_real_distribution<double>(1, 9)(random);
        const double dpi = std::uniform_real_distribution<double>(150, 1200)(random);
        PrintedPage page{{"test", 10, 10}, {0, 0}, {}, 0, {}};
        page.rectangles.push_back({0, 0, split, 10, {255, 0, 0}, PrintedPart::picture});
        page.rectangles.push_back({split, 0, 10, 10, {0, 0, 255}, PrintedPart::picture});
        const RgbImage raster = rasterisePage(page, dpi);
        const double edge = split * dpi / 25.4;
        for (int x = 0; x < raster.width; ++x) {
            const Rgb8 expected = x + 0.5 < edge ? Rgb8{255, 0, 0} : Rgb8{0, 0, 255};
            ASSERT_EQ(rasterPixel(raster, x, 0), expected) << "split " << split << " at " << dpi << " dpi, x " << x;
        }
    }
}

} // namespace

/*
 * Compares a picture, given as 0xRRGGBB values, with the screens redrawn for a cheque, and words
 * the result. matchWithRedrawn leads: it finds how far the picture's pattern got, redraws the
 * cheque to that pass and compares pixel by pixel; if something differs it also tries the contact
 * screen and keeps the closer of the two. The comparison leaves a Differences, with a mark for
 * each pixel, a count, a bounding rectangle and flags for the places. matchLine turns that into a
 * sentence and differencePicture into an image.
 */
#include "tools/cheque_check.h"

#include <algorithm>
#include <cstdio>

namespace {

// Packs the colour the way the handed-in pixels are packed, so that the two can be compared as
// plain integers.
std::uint32_t eightBitColour(const Rgb6& c) {
    return std::uint32_t(eightBitLevel(c.red)) << 16 | std::uint32_t(eightBitLevel(c.green)) << 8 |
           eightBitLevel(c.blue);
}

// Both ends belong to the area, which is why the loops over kChequeArea run with <=.
bool inChequeArea(int x, int y) {
    return x >= kChequeArea.left && x <= kChequeArea.right && y >= kChequeArea.top &&
           y <= kChequeArea.bottom;
}

// True where the redrawn screen holds ground or one of the pattern's reds; whatever else it holds
// in the cheque area counts as ink.
bool isPatternsPlace(std::uint8_t attribute) {
    return attribute == colour::kGround ||
           (attribute >= colour::kFirstRed && attribute <= colour::kLastRed);
}

// The cheque's details are printed in black in cells of the 8 x 16 text grid, on the
// ground the pattern paints around them: a pixel of such a cell belongs to the details.
constexpr int kCellWidth = 8, kCellHeight = 16;

bool inPrintedCell(const Framebuffer& pixels, int x, int y) {
    // Integer division rounds down to the cell's corner: the pixel (13, 20) gives left 8 and top
    // 16.
    int left = x / kCellWidth * kCellWidth, top = y / kCellHeight * kCellHeight;
    for (int cy = top; cy < top + kCellHeight; ++cy)
        for (int cx = left; cx < left + kCellWidth; ++cx)
            if (pixels[std::size_t(cy) * kScreenWidth + cx] == colour::kBlack) return true;
    return false;
}

// Numbers the cells row by row, 80 to a row on a screen 640 wide: (13, 20) is in row 1, column 1,
// so cell 81.
int cellOf(int x, int y) {
    return y / kCellHeight * (kScreenWidth / kCellWidth) + x / kCellWidth;
}

// Whether a difference at (x, y) in the cheque area changes the ink of its text cell: ink
// that should be there is not, the picture shows ink (black or the form's grey) where the
// pattern or its ground should be, or a colour the pattern never has in a printed cell.
bool inkDiffers(const Framebuffer& redrawn, const std::uint32_t* expected, std::uint32_t shown, int x, int y) {
    // The caller asks only about pixels that differ, so ink in the redrawn screen here means the
    // picture lacks it.
    if (!isPatternsPlace(redrawn[std::size_t(y) * kScreenWidth + x])) return true;
    if (shown == expected[colour::kBlack] || shown == expected[colour::kLightGrey]) return true;
    for (int a = colour::kGround; a <= colour::kLastRed; ++a)
        if (shown == expected[a]) return false;
    // The colour is foreign to both ink and pattern: it counts as ink only if the redrawn cell has
    // black in it, else as the pattern's.
    return inPrintedCell(redrawn, x, y);
}

// 1,705
std::string withThousands(long n) {
    std::string digits = std::to_string(n), grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits from it to the end are a multiple of three:
        // in 1705 that is the 7, with three left. The test on i keeps 705 from starting with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string runNamed(const ChequeReference& c) {
    int h = c.hundredthsSinceMidnight;
    char line[96];
    // An hour is 360000 hundredths and a minute 6000: 4530678 gives 12, then 755 % 60 = 35, 45306
    // % 60 = 6 and 78, so 12:35:06.78.
    std::snprintf(line, sizeof line, "the run seeded at %02d:%02d:%02d.%02d on %02d-%02d-%04d", h / 360000,
                  h / 6000 % 60, h / 100 % 60, h % 100, c.day, c.month, c.year);
    return line;
}

// A blue frame a few pixels around the differences, so that a handful of marked pixels
// is seen at once in a whole screen.
void outline(std::vector<std::uint8_t>& rgb, const Differences& d) {
    // With differences starting at column 100, left is 96 and the frame's left side fills columns
    // 95 and 96, leaving 97 to 99 clear.
    constexpr int kMargin = 4, kThickness = 2;
    const int left = d.within.left - kMargin, right = d.within.right + kMargin;
    const int top = d.within.top - kMargin, bottom = d.within.bottom + kMargin;
    // The limits are cut to the screen, so a side of the frame that would fall outside it is left
    // out and no index leaves the image.
    for (int y = std::max(0, top - kThickness + 1); y <= std::min(kScreenHeight - 1, bottom + kThickness - 1); ++y) {
        for (int x = std::max(0, left - kThickness + 1); x <= std::min(kScreenWidth - 1, right + kThickness - 1); ++x) {
            bool onFrame = x <= left || x >= right || y <= top || y >= bottom;
            std::size_t i = std::size_t(y) * kScreenWidth + x;
            if (!onFrame || d.marked[i]) continue;
            rgb[3 * i] = 0, rgb[3 * i + 1] = 64, rgb[3 * i + 2] = 255;
        }
    }
}

} // namespace

Differences compareWithRedrawn(const std::vector<std::uint32_t>& colours, const Framebuffer& redrawn,
                               const Palette& palette, bool showsCheque) {
    Differences d;
    d.marked.assign(redrawn.size(), false);
    // Starts inside out, so that the first difference sets all four sides: at (10, 20), min(640,
    // 10) and max(-1, 10) both give 10.
    d.within = {kScreenWidth, kScreenHeight, -1, -1};
    std::uint32_t expected[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) expected[a] = eightBitColour(palette[a]);
    std::vector<bool> cellInkDiffers(std::size_t(cellOf(kScreenWidth - 1, kScreenHeight - 1)) + 1, false);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            std::size_t i = std::size_t(y) * kScreenWidth + x;
            // Colours are compared, not attributes, so two attributes of the same colour match
            // each other. The mask keeps the index within 0 to 15.
            if (colours[i] == expected[redrawn[i] & 15]) continue;
            d.marked[i] = true;
            ++d.count;
            d.within = {std::min(d.within.left, x), std::min(d.within.top, y),
                        std::max(d.within.right, x), std::max(d.within.bottom, y)};
            // Ink is noted for the whole cell, not the pixel. A pattern pixel in a cell's top row
            // is met before ink lower down in that cell, so pattern and details can be told apart
            // only after the whole picture has been read.
            if (!inChequeArea(x, y)) d.inFrameOrTexts = true;
            else if (!showsCheque) d.inContactScreen = true;
            else if (inkDiffers(redrawn, expected, colours[i], x, y)) cellInkDiffers[cellOf(x, y)] = true;
        }
    }
    // Then each difference in the cheque's area by its cell: a cell repainted is a detail
    // changed, pattern and all; elsewhere only the pattern differs.
    for (int y = kChequeArea.top; showsCheque && y <= kChequeArea.bottom; ++y)
        for (int x = kChequeArea.left; x <= kChequeArea.right; ++x)
            if (d.marked[std::size_t(y) * kScreenWidth + x])
                (cellInkDiffers[cellOf(x, y)] ? d.inPrintedDetails : d.inPattern) = true;
    // Without differences the rectangle is still inside out; it is reset to the empty value
    // Differences starts with.
    if (d.count == 0) d.within = {};
    return d;
}

int passesShown(const std::vector<std::uint32_t>& colours, const ChequeRedrawn& redrawn) {
    int shown = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Pixels the pattern did not paint have pass 0 and so never count. With pixels of passes
        // 3, 7 and 5 where the one of pass 7 has another colour, the result is 5; the pixel of an
        // earlier pass that is missing does not lower it and shows up later as a difference.
        int pass = redrawn.paintedInPass[i];
        if (pass > shown && colours[i] == eightBitColour(redrawn.palette[redrawn.finished[i]])) shown = pass;
    }
    return shown;
}

// Works backwards from the finished screen, putting ground where a later pass painted. This holds
// because a pixel is painted once, on ground; pass 0 gives the cheque with no pattern.
Framebuffer drawnToPass(const ChequeRedrawn& redrawn, int pass) {
    Framebuffer pixels = redrawn.finished;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (redrawn.paintedInPass[i] > pass) pixels[i] = colour::kGround;
    return pixels;
}

Match matchWithRedrawn(const std::vector<std::uint32_t>& colours, const ChequeRedrawn& redrawn) {
    Match cheque;
    cheque.passes = redrawn.passes;
    // Has to come before the comparison, which needs to know how much of the pattern to draw;
    // otherwise a half-drawn pattern would be reported as altered.
    cheque.passesShown = passesShown(colours, redrawn);
    // The last passes may paint nothing new: a picture with every pixel is complete.
    int lastPainting = *std::max_element(redrawn.paintedInPass.begin(), redrawn.paintedInPass.end());
    cheque.complete = cheque.passesShown >= lastPainting;
    // If the sweep has 1705 passes and the last to paint is 1700, a picture that shows pass 1700
    // is given 1705.
    if (cheque.complete) cheque.passesShown = redrawn.passes;
    cheque.differences =
        compareWithRedrawn(colours, drawnToPass(redrawn, cheque.passesShown), redrawn.palette);
    if (cheque.differences.count == 0) return cheque;
    Match contact;
    // The other fields keep their defaults; complete stays true, so matchLine adds no words about
    // a pattern to a contact screen.
    contact.contactScreen = true;
    contact.differences = compareWithRedrawn(colours, redrawn.contact, redrawn.palette, false);
    // The contact screen must be strictly closer: with equal counts the cheque is kept.
    return contact.differences.count < cheque.differences.count ? contact : cheque;
}

std::string matchLine(const ChequeReference& cheque, const Match& match) {
    const std::string pattern = match.complete ? ""
                                               : "its pattern drawn to pass " + withThousands(match.passesShown) +
                                                     " of " + withThousands(match.passes);
    if (match.differences.count > 0) {
        std::string line = alteredLine(match.differences);
        if (match.contactScreen)
            return line + " (compared with the contact screen after cheque " + std::to_string(cheque.place) + ")";
        return pattern.empty() ? line : line + " (against " + pattern + ")";
    }
    if (match.contactScreen)
        return "as drawn: the contact screen after cheque " + std::to_string(cheque.place) + " of " +
               runNamed(cheque) + ", not a cheque";
    return pattern.empty() ? genuineLine(cheque) : genuineLine(cheque) + ", " + pattern;
}

std::string genuineLine(const ChequeReference& c) {
    return "genuine: cheque " + std::to_string(c.place) + " of " + runNamed(c);
}

std::string alteredLine(const Differences& d) {
    char line[128];
    // The noun and the verb change together: "1 pixel differs", "2 pixels differ". The corners
    // given are themselves inside the rectangle.
    std::snprintf(line, sizeof line, "altered: %ld pixel%s differ%s, within (%d,%d)-(%d,%d)", d.count,
                  d.count == 1 ? "" : "s", d.count == 1 ? "s" : "", d.within.left, d.within.top,
                  d.within.right, d.within.bottom);
    std::vector<std::string> parts;
    if (d.inPattern) parts.push_back("the pattern");
    if (d.inPrintedDetails) parts.push_back("the cheque's printed details");
    if (d.inContactScreen) parts.push_back("the contact screen");
    if (d.inFrameOrTexts) parts.push_back("the frame or texts");
    std::string text = line;
    // The first part gets ", in ", the last of several " and ", those between a comma: ", in A, B
    // and C".
    for (std::size_t p = 0; p < parts.size(); ++p)
        text += (p == 0 ? ", in " : p + 1 == parts.size() ? " and " : ", ") + parts[p];
    return text;
}

std::vector<std::uint8_t> differencePicture(const std::vector<std::uint32_t>& colours,
                                            const Differences& d) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(colours.size() * 3);
    // Needs a mark for each colour, so `d` has to come from a comparison of this same picture.
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (d.marked[i]) {
            rgb.insert(rgb.end(), {255, 0, 255});
            continue;
        }
        // What matched, faded towards white so that the marks stand out.
        std::uint32_t c = colours[i];
        // The weights add up to 100, so grey stays within 0 to 255.
        int grey = int(((c >> 16 & 255) * 30 + (c >> 8 & 255) * 59 + (c & 255) * 11) / 100);
        // Squeezes grey into 160 to 255: 0 becomes 160, 128 becomes 207 and 255 stays white.
        auto faded = std::uint8_t(160 + grey * 95 / 255);
        rgb.insert(rgb.end(), {faded, faded, faded});
    }
    // Comes last because the frame overwrites pixels already in place, and only with differences,
    // as the rectangle means nothing without them.
    if (d.count > 0) outline(rgb, d);
    return rgb;
}

#include "tools/cheque_check.h"

#include <algorithm>
#include <cstdio>

namespace {

std::uint32_t eightBitColour(const Rgb6& c) {
    return std::uint32_t(eightBitLevel(c.red)) << 16 | std::uint32_t(eightBitLevel(c.green)) << 8 |
           eightBitLevel(c.blue);
}

bool inChequeArea(int x, int y) {
    return x >= kChequeArea.left && x <= kChequeArea.right && y >= kChequeArea.top &&
           y <= kChequeArea.bottom;
}

bool isPatternsPlace(std::uint8_t attribute) {
    return attribute == colour::kGround ||
           (attribute >= colour::kFirstRed && attribute <= colour::kLastRed);
}

// The cheque's details are printed in black in cells of the 8 x 16 text grid, on the
// ground the pattern paints around them: a pixel of such a cell belongs to the details.
constexpr int kCellWidth = 8, kCellHeight = 16;

bool inPrintedCell(const Framebuffer& pixels, int x, int y) {
    int left = x / kCellWidth * kCellWidth, top = y / kCellHeight * kCellHeight;
    for (int cy = top; cy < top + kCellHeight; ++cy)
        for (int cx = left; cx < left + kCellWidth; ++cx)
            if (pixels[std::size_t(cy) * kScreenWidth + cx] == colour::kBlack) return true;
    return false;
}

// A blue frame a few pixels around the differences, so that a handful of marked pixels
// is seen at once in a whole screen.
void outline(std::vector<std::uint8_t>& rgb, const Differences& d) {
    constexpr int kMargin = 4, kThickness = 2;
    const int left = d.within.left - kMargin, right = d.within.right + kMargin;
    const int top = d.within.top - kMargin, bottom = d.within.bottom + kMargin;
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
                               const Palette& palette) {
    Differences d;
    d.marked.assign(redrawn.size(), false);
    d.within = {kScreenWidth, kScreenHeight, -1, -1};
    std::uint32_t expected[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) expected[a] = eightBitColour(palette[a]);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            std::size_t i = std::size_t(y) * kScreenWidth + x;
            std::uint8_t attribute = redrawn[i];
            if (colours[i] == expected[attribute & 15]) continue;
            d.marked[i] = true;
            ++d.count;
            d.within = {std::min(d.within.left, x), std::min(d.within.top, y),
                        std::max(d.within.right, x), std::max(d.within.bottom, y)};
            if (!inChequeArea(x, y)) d.inFrameOrTexts = true;
            else if (!isPatternsPlace(attribute) || inPrintedCell(redrawn, x, y)) d.inPrintedDetails = true;
            else d.inPattern = true;
        }
    }
    if (d.count == 0) d.within = {};
    return d;
}

std::string genuineLine(const ChequeReference& c) {
    int h = c.hundredthsSinceMidnight;
    char line[96];
    std::snprintf(line, sizeof line, "genuine: cheque %d of the run seeded at %02d:%02d:%02d.%02d on %02d-%02d-%04d",
                  c.place, h / 360000, h / 6000 % 60, h / 100 % 60, h % 100, c.day, c.month, c.year);
    return line;
}

std::string alteredLine(const Differences& d) {
    char line[128];
    std::snprintf(line, sizeof line, "altered: %ld pixel%s differ%s, within (%d,%d)-(%d,%d)", d.count,
                  d.count == 1 ? "" : "s", d.count == 1 ? "s" : "", d.within.left, d.within.top,
                  d.within.right, d.within.bottom);
    std::vector<std::string> parts;
    if (d.inPattern) parts.push_back("the pattern");
    if (d.inPrintedDetails) parts.push_back("the cheque's printed details");
    if (d.inFrameOrTexts) parts.push_back("the frame or texts");
    std::string text = line;
    for (std::size_t p = 0; p < parts.size(); ++p)
        text += (p == 0 ? ", in " : p + 1 == parts.size() ? " and " : ", ") + parts[p];
    return text;
}

std::vector<std::uint8_t> differencePicture(const std::vector<std::uint32_t>& colours,
                                            const Differences& d) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(colours.size() * 3);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (d.marked[i]) {
            rgb.insert(rgb.end(), {255, 0, 255});
            continue;
        }
        // What matched, faded towards white so that the marks stand out.
        std::uint32_t c = colours[i];
        int grey = int(((c >> 16 & 255) * 30 + (c >> 8 & 255) * 59 + (c & 255) * 11) / 100);
        auto faded = std::uint8_t(160 + grey * 95 / 255);
        rgb.insert(rgb.end(), {faded, faded, faded});
    }
    if (d.count > 0) outline(rgb, d);
    return rgb;
}

/*
 * Draws lines, boxes, points and text into an array of attribute bytes, and keeps the palette,
 * cursor, clock reading and random state beside it. Logical coordinates go through toPixel, which
 * applies the window and the viewport's corner, and are clipped to the viewport before pixels are
 * written; text goes straight to its cell at the cursor, whatever the viewport. Drawing needs
 * setMode first, and changes to the picture are followed by touched(). A refused call ends in
 * illegalFunctionCall, which throws, so the code after a check can rely on it.
 */
#include "display/screen.h"

#include "display/amount_format.h"
#include "display/cp437.h"
#include "display/font.h"
#include "numbers/double_steps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int kTextRows = 30;
constexpr int kTextColumns = 80;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kLastScrollingRow = 29; // rows 1-29 scroll; row 30 stays put

// Levels 21, 42 and 63 become 85, 170 and 255 in eight bits. Attributes 8 to 15 are 0 to 7 with 21
// added to each level, except that 14 has green 63, since 6 has its green at 21.
constexpr Palette kStandardPalette = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

// Pixel coordinates are 16-bit signed, as on the display the program was made for.
constexpr int kPixelLimit = 32767;

} // namespace

Screen::Screen(Device& device, std::optional<LocalTime> fixedClock)
    : device_(device), fixedClock_(fixedClock) {}

// --- graphics ---------------------------------------------------------------------------

bool Screen::isMonochrome() {
    return device_.isMonochrome();
}

void Screen::setMode() {
    // Asked before any state changes: on a first call that fails, graphicsMode_ is still false and
    // the report goes to the terminal alone.
    if (!device_.openDisplay()) illegalFunctionCall();
    graphicsMode_ = true;
    pixels_.fill(0);
    palette_ = kStandardPalette;
    viewport_ = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
    window_.reset();
    cursorRow_ = cursorColumn_ = 1;
    textColour_ = 15;
    touched();
}

void Screen::setPalette(int attribute, int red, int green, int blue) {
    auto level = [](int v) { return v >= 0 && v <= 63; };
    if (!graphicsMode_ || attribute < 0 || attribute >= kAttributeCount || !level(red) ||
        !level(green) || !level(blue)) {
        illegalFunctionCall();
    }
    palette_[attribute] = {std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue)};
    touched();
}

void Screen::setViewport(int x1, int y1, int x2, int y2) {
    // Once the corners are in order, testing the lower one against 0 and the upper one against the
    // size covers both.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (!graphicsMode_ || x1 < 0 || y1 < 0 || x2 >= kScreenWidth || y2 >= kScreenHeight) {
        illegalFunctionCall();
    }
    viewport_ = {x1, y1, x2, y2};
    // The scale factors depend on the viewport's size, so a window already set is fitted to the
    // new one.
    rescaleWindow();
}

void Screen::setWindow(single x1, single y1, single x2, single y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Written as !(x1 < x2) so that a NaN is refused as well as equal edges, which would have
    // rescaleWindow divide by zero.
    if (!graphicsMode_ || !(x1 < x2) || !(y1 < y2)) illegalFunctionCall();
    window_ = Window{widen(x1), widen(y1), widen(x2), widen(y2), 0, 0};
    rescaleWindow();
}

// The scale factors are pixel steps (W = right - left, not + 1) per logical unit, rounded
// to double once; every mapped point uses them.
void Screen::rescaleWindow() {
    if (!window_) return;
    Window& w = *window_;
    // With the full 640 columns, a window from 0 to 10 gives 639 / 10 = 63.9, so x = 10 lands on
    // column 639, the last, and not one beyond it.
    w.scaleX = static_cast<double>(extended(viewport_.right - viewport_.left) /
                                   (extended(w.x2) - extended(w.x1)));
    w.scaleY = static_cast<double>(extended(viewport_.bottom - viewport_.top) /
                                   (extended(w.y2) - extended(w.y1)));
}

namespace {

// Pixel step p (rounded, from the viewport's edge) of `span` steps, as a logical value
// from `low` to `high`.
single logicalOfStep(single p, double low, double high, int span) {
    // A viewport one pixel wide or high has no steps to divide by; its one pixel stands for the
    // low edge.
    if (span == 0) return static_cast<single>(low);
    return static_cast<single>(extended(low) +
                               roundHalfEven(p) * (extended(high) - extended(low)) / span);
}

} // namespace

single Screen::toLogicalX(single p) const {
    if (!window_) return p;
    return logicalOfStep(p, window_->x1, window_->x2, viewport_.right - viewport_.left);
}

single Screen::toLogicalY(single p) const {
    if (!window_) return p;
    return logicalOfStep(p, window_->y1, window_->y2, viewport_.bottom - viewport_.top);
}

Screen::PixelPoint Screen::toPixel(single x, single y) {
    double px, py;
    if (window_) {
        // rint((x - x1) x scale), each step rounded to extended; mostly worked in doubles.
        px = nearestWholeOfScaled(widen(x), window_->x1, window_->scaleX);
        py = nearestWholeOfScaled(widen(y), window_->y1, window_->scaleY);
    } else {
        // Without a window the coordinates are already pixels, counted from the viewport's corner,
        // which pixelCoordinate adds.
        px = static_cast<double>(roundHalfEven(x));
        py = static_cast<double>(roundHalfEven(y));
    }
    return {pixelCoordinate(px, viewport_.left), pixelCoordinate(py, viewport_.top)};
}

// A whole number moved by the viewport's corner. As a double the sum is exact wherever it
// can be in range, and a point off the 16-bit coordinate range is an overflow on the
// original display.
int Screen::pixelCoordinate(double whole, int offset) {
    double coordinate = whole + offset;
    // The negated test refuses a NaN too, and keeps the cast to int within range. Points outside
    // the viewport but within -32768 to 32767 pass, and are clipped when drawn.
    if (!(coordinate >= -kPixelLimit - 1 && coordinate <= kPixelLimit)) illegalFunctionCall();
    return static_cast<int>(coordinate);
}

// The edges are inclusive, and setViewport keeps them on the screen, so a point that passes is
// also a valid index into pixels_.
bool Screen::insideViewport(PixelPoint p) const {
    return p.x >= viewport_.left && p.x <= viewport_.right && p.y >= viewport_.top &&
           p.y <= viewport_.bottom;
}

void Screen::setPixelClipped(PixelPoint p, int colour) {
    if (insideViewport(p)) pixels_[p.y * kScreenWidth + p.x] = std::uint8_t(colour);
}

void Screen::requireColour(int colour) {
    if (!graphicsMode_ || colour < 0 || colour >= kAttributeCount) illegalFunctionCall();
}

void Screen::drawLine(single x1, single y1, single x2, single y2, int colour) {
    requireColour(colour);
    PixelPoint from = toPixel(x1, y1), to = toPixel(x2, y2);
    // Bresenham's line, both end pixels included.
    int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
    int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    // dy is kept negative so that one error term serves both axes. From (0,0) to (4,2) it starts
    // at 4 - 2 = 2, and the line visits (0,0), (1,1), (2,1), (3,2) and (4,2).
    int error = dx + dy;
    PixelPoint p = from;
    while (true) {
        setPixelClipped(p, colour);
        if (p.x == to.x && p.y == to.y) break;
        // Taken once, so that both tests judge the same error; when both pass, the step is
        // diagonal.
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.y += sy;
        }
    }
    touched();
}

void Screen::drawBox(single x1, single y1, single x2, single y2, int colour) {
    drawLine(x1, y1, x2, y1, colour);
    drawLine(x1, y2, x2, y2, colour);
    drawLine(x1, y1, x1, y2, colour);
    drawLine(x2, y1, x2, y2, colour);
}

void Screen::fillBox(single x1, single y1, single x2, single y2, int colour) {
    requireColour(colour);
    PixelPoint a = toPixel(x1, y1), b = toPixel(x2, y2);
    // Corners may come in any order. Clipping first keeps the loops to visible pixels; a box from
    // x = 700 to 800 gets left 700 and right 639, and fills nothing.
    int left = std::max(std::min(a.x, b.x), viewport_.left);
    int right = std::min(std::max(a.x, b.x), viewport_.right);
    int top = std::max(std::min(a.y, b.y), viewport_.top);
    int bottom = std::min(std::max(a.y, b.y), viewport_.bottom);
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) pixels_[y * kScreenWidth + x] = std::uint8_t(colour);
    }
    touched();
}

void Screen::plot(single x, single y, int colour) {
    requireColour(colour);
    PixelPoint p = toPixel(x, y);
    if (!insideViewport(p)) return;
    setPixelClipped(p, colour);
    touched(p.y, p.y); // the pattern's one point: a present need look at this row only
}

int Screen::pointColour(single x, single y) {
    if (!graphicsMode_) illegalFunctionCall();
    PixelPoint p = toPixel(x, y);
    return insideViewport(p) ? pixels_[p.y * kScreenWidth + p.x] : -1;
}

// Reads and plots with a single mapping of the point. The result is what was there before: 0 means
// the point has now been drawn, another attribute that it was left alone, -1 that it lies outside
// the viewport. The colour is checked only when it is about to be used.
int Screen::plotOnGround(single x, single y, int colour) {
    if (!graphicsMode_) illegalFunctionCall();
    PixelPoint p = toPixel(x, y);
    if (!insideViewport(p)) return -1;
    int found = pixels_[p.y * kScreenWidth + p.x];
    if (found != 0) return found;
    requireColour(colour); // as plot would check it
    pixels_[p.y * kScreenWidth + p.x] = std::uint8_t(colour);
    touched(p.y, p.y);
    return found;
}

void Screen::clear() {
    if (!graphicsMode_) { // the terminal is left as it is; only the cursor goes home
        cursorRow_ = cursorColumn_ = 1;
        return;
    }
    for (int y = viewport_.top; y <= viewport_.bottom; ++y) {
        std::fill_n(&pixels_[y * kScreenWidth + viewport_.left],
                    viewport_.right - viewport_.left + 1, std::uint8_t(0));
    }
    touched();
}

// --- text -------------------------------------------------------------------------------

void Screen::locate(int row, int column) {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) illegalFunctionCall();
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Screen::setTextColour(int attribute) {
    if (attribute < 0 || attribute >= kAttributeCount) illegalFunctionCall();
    textColour_ = attribute;
}

void Screen::printText(std::string_view text) {
    if (!graphicsMode_) {
        device_.writeTerminal(cp437ToUtf8(text), false);
        // Counted in code page 437 bytes, one to a column, since the UTF-8 sent can be longer.
        cursorColumn_ = std::min<int>(kTextColumns, cursorColumn_ + int(text.size()));
        return;
    }
    putText(text);
}

// Glyphs from the cursor on; a text running past column 80 goes on at the next row.
void Screen::putText(std::string_view text) {
    for (char c : text) {
        // The wrap waits for the next character: a text ending in column 80 leaves the cursor at
        // 81, so printLine then ends the row just once.
        if (cursorColumn_ > kTextColumns) lineEnd();
        drawGlyph(static_cast<std::uint8_t>(c));
        ++cursorColumn_;
    }
    touched();
}

void Screen::printLine(std::string_view text) {
    printText(text);
    if (!graphicsMode_) {
        device_.writeTerminal("\n", false);
        cursorColumn_ = 1;
        cursorRow_ = std::min(cursorRow_ + 1, kTextRows);
        return;
    }
    lineEnd();
}

void Screen::printAmount(double amount) {
    printLine(formatAmount(amount));
}

void Screen::drawGlyph(std::uint8_t character) {
    const Glyph& glyph = kFontGlyphs[character];
    // Needs a cursor within 30 rows and 80 columns: the last cell starts at pixel 632, 464 and
    // ends at the picture's corner.
    int left = kCellWidth * (cursorColumn_ - 1);
    int top = kCellHeight * (cursorRow_ - 1);
    for (int row = 0; row < kCellHeight; ++row) {
        std::uint8_t* line = &pixels_[(top + row) * kScreenWidth + left];
        for (int bit = 0; bit < kCellWidth; ++bit) {
            // Clear bits write 0, so a glyph replaces what its cell held.
            line[bit] = (glyph[row] & (0x80 >> bit)) ? std::uint8_t(textColour_) : 0;
        }
    }
}

void Screen::lineEnd() {
    cursorColumn_ = 1;
    if (cursorRow_ < kLastScrollingRow) {
        ++cursorRow_;
        return;
    }
    // From row 29 or 30 the rows 1-29 move up one row and row 29 comes up blank.
    constexpr int scrolledPixels = (kLastScrollingRow - 1) * kCellHeight * kScreenWidth;
    // memmove, as source and target overlap. It moves 28 x 16 x 640 = 286,720 bytes, text rows 2
    // to 29, over the full width.
    std::memmove(pixels_.data(), pixels_.data() + kCellHeight * kScreenWidth, scrolledPixels);
    std::fill_n(pixels_.data() + scrolledPixels, kCellHeight * kScreenWidth, std::uint8_t(0));
    cursorRow_ = kLastScrollingRow;
    touched();
}

// --- keyboard, sound, clock, random numbers ---------------------------------------------

std::string Screen::pollKey() {
    // Hands the key over once; the next call gives an empty string unless another has been put
    // there.
    return std::exchange(handedKey_, {});
}

void Screen::beep() {
    news_.beeped = true;
}

LocalTime Screen::readClock() {
    return lastClockReading_ = fixedClock_ ? *fixedClock_ : device_.localTime();
}

std::string Screen::today() {
    LocalTime now = readClock();
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
    return text;
}

single Screen::secondsSinceMidnight() {
    readClock();
    return static_cast<single>(lastClockReading_.hundredthsSinceMidnight / 100.0);
}

void Screen::seedRandom(double seed) {
    std::uint64_t bits;
    std::memcpy(&bits, &seed, sizeof bits);
    std::uint32_t w2 = (bits >> 32) & 0xFFFF;
    std::uint32_t w3 = (bits >> 48) & 0xFFFF;
    // Only the top 32 bits of the seed count, and the state's low byte survives, so a seed repeats
    // a sequence only from the same earlier low byte. For 1.0 the words are 0 and 0x3FF0, and the
    // state becomes 0x3FF000 plus that byte.
    randomState_ = (randomState_ % 256) + 256 * (w2 ^ w3);
}

single Screen::random() {
    // The product can need 48 bits, hence the 64-bit step; the mask keeps 24, so the result is at
    // least 0 and below 1. State 0 is followed by 12820163, about 0.764.
    randomState_ = static_cast<std::uint32_t>(
        (std::uint64_t(randomState_) * 16598013u + 12820163u) & 0xFFFFFFu);
    return static_cast<single>(randomState_) / 16777216.0f;
}

void Screen::endProgram() {
    // A status already set stays, so a fault's 1 is not turned into success.
    if (!endStatus_) endStatus_ = 0;
}

void Screen::endWithFault(std::string_view line) {
    device_.writeTerminal(std::string(line) + "\n", true);
    endStatus_ = 1;
}

// A refused operation ends the program: the report on screen and on standard error, then
// (where the program is stepped) a wait for a key where one can come, and failure as the
// exit status.
void Screen::illegalFunctionCall() {
    static constexpr const char* kReport[] = {"Illegal function call",
                                              "Hit any key to return to system"};
    device_.writeTerminal(std::string(kReport[0]) + "\n" + kReport[1] + "\n", true);
    if (graphicsMode_) {
        textColour_ = 15;
        // The report starts on a fresh row, without a blank one when the cursor is already at
        // column 1.
        if (cursorColumn_ != 1) lineEnd();
        for (const char* line : kReport) {
            putText(line);
            lineEnd();
        }
    }
    throw IllegalFunctionCall{};
}

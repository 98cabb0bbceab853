#pragma once
// Screen: the program's display, keyboard, clock and random services, over one Device.
// Graphics use attributes 0-15 on a 640 x 480 framebuffer, a clipping viewport and an
// optional logical window; text uses an 80 x 30 grid of 8 x 16 cells.
#include "display/device.h"
#include "numbers/numeric.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Screen {
  public:
    explicit Screen(Device& device);

    // Graphics.
    bool isMonochrome();
    void setMode();
    void setPalette(int attribute, int red, int green, int blue);
    void setViewport(int x1, int y1, int x2, int y2);
    void setWindow(single x1, single y1, single x2, single y2);
    single toLogicalX(single p) const;
    single toLogicalY(single p) const;
    void drawLine(single x1, single y1, single x2, single y2, int colour);
    void drawBox(single x1, single y1, single x2, single y2, int colour);
    void fillBox(single x1, single y1, single x2, single y2, int colour);
    void plot(single x, single y, int colour);
    int pointColour(single x, single y);
    // pointColour and, where that is 0 (the ground), plot in colour, with the point mapped
    // once: what the pattern does with every point. Returns what pointColour gives.
    int plotOnGround(single x, single y, int colour);
    void clear();

    // Text.
    void locate(int row, int column);
    void setTextColour(int attribute);
    void printText(std::string_view text);
    void printLine(std::string_view text);
    void printAmount(double amount);

    // Keyboard, sound, clock, random numbers, the end.
    std::string pollKey();
    void beep();
    std::string today();
    single secondsSinceMidnight();
    void seedRandom(double seed);
    single random();
    [[noreturn]] void endProgram();
    // A fault of the program's own: the line on standard error, then the end, status 1.
    [[noreturn]] void endWithFault(std::string_view line);
    // The clock as today() or secondsSinceMidnight() last read it.
    LocalTime lastClockReading() const { return lastClockReading_; }
    // Tells the device which cheque is on the screen now.
    void announceCheque(const ChequeShown& cheque) { device_.chequeBegun(cheque); }
    // Tells the device the contact screen shows this text.
    void announceContactScreen(std::string_view text) { device_.contactScreenShown(text); }

    // Told by the pattern drawing after each pass; lets the device show and pace it.
    void endOfPass();

    // Read access for tests and tools.
    const Framebuffer& pixels() const { return pixels_; }
    const Palette& palette() const { return palette_; }
    int attributeAt(int x, int y) const { return pixels_[y * kScreenWidth + x]; }
    bool inGraphicsMode() const { return graphicsMode_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    std::uint32_t randomState() const { return randomState_; }

  private:
    struct Viewport {
        int left, top, right, bottom;
    };
    struct Window {
        double x1, y1, x2, y2;
        double scaleX, scaleY; // pixels per logical unit, over the current viewport
    };
    struct PixelPoint {
        int x, y;
    };

    [[noreturn]] void illegalFunctionCall();
    void rescaleWindow();
    PixelPoint toPixel(single x, single y);
    int pixelCoordinate(double whole, int offset);
    bool insideViewport(PixelPoint p) const;
    void setPixelClipped(PixelPoint p, int colour);
    void requireColour(int colour);
    void putText(std::string_view text);
    void drawGlyph(std::uint8_t character);
    void lineEnd();
    // After any change: the picture has a new version, and so have the rows it changed.
    void touched(int top = 0, int bottom = kScreenHeight - 1) {
        ++version_;
        std::fill(rowVersions_.begin() + top, rowVersions_.begin() + bottom + 1, version_);
    }
    void show();

    Device& device_;
    Framebuffer pixels_{};
    Palette palette_{};
    std::uint64_t version_ = 0;
    RowVersions rowVersions_{};
    bool graphicsMode_ = false;
    Viewport viewport_{0, 0, kScreenWidth - 1, kScreenHeight - 1};
    std::optional<Window> window_;
    int cursorRow_ = 1, cursorColumn_ = 1;
    int textColour_ = 15;
    std::uint32_t randomState_ = 327680;
    LocalTime lastClockReading_{};
};

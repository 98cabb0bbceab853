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
#include <utility>

// What a refused operation throws once its report is on the screen and the terminal: the
// program then waits for one key and ends with status 1. The program's own calls never
// pass bad arguments, so this is caught only where the program is stepped.
struct IllegalFunctionCall {};

// What happened on the Screen since the host last looked, besides the picture.
struct ScreenNews {
    bool beeped = false;
    std::optional<ChequeShown> cheque;        // the cheque announced
    std::optional<std::string> contactScreen; // the contact screen's text, a line a row
};

class Screen {
  public:
    // With `fixedClock`, the date and time of day read that throughout, whatever the
    // device's clock says: a replay of the run it names.
    explicit Screen(Device& device, std::optional<LocalTime> fixedClock = std::nullopt);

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
    // The key handed in, "" when none is waiting; never waits.
    std::string pollKey();
    void beep();
    std::string today();
    single secondsSinceMidnight();
    void seedRandom(double seed);
    single random();
    // Marks the program as ended, status 0: whoever steps it stops there.
    void endProgram();
    // A fault of the program's own: the line on standard error, then the end, status 1.
    void endWithFault(std::string_view line);
    // The exit status once the program has ended.
    std::optional<int> endStatus() const { return endStatus_; }
    // The clock as today() or secondsSinceMidnight() last read it.
    LocalTime lastClockReading() const { return lastClockReading_; }
    // Which cheque is on the screen now, for the host to name.
    void announceCheque(const ChequeShown& cheque) { news_.cheque = cheque; }
    // The contact screen shows this text, for the host to read out.
    void announceContactScreen(std::string_view text) { news_.contactScreen = std::string(text); }

    // The key the next pollKey returns: the host's, handed in while the program waits.
    void handKey(std::string key) { handedKey_ = std::move(key); }
    // The beep, the cheque and the contact screen since the last call, which forgets them.
    ScreenNews takeNews() { return std::exchange(news_, {}); }
    // The picture as it stands, for the host to show.
    Picture picture() const { return Picture{pixels_, palette_, version_, rowVersions_}; }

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
    LocalTime readClock();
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

    Device& device_;
    std::optional<LocalTime> fixedClock_;
    std::string handedKey_;
    ScreenNews news_;
    std::optional<int> endStatus_;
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

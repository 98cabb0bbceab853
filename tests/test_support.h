#pragma once
// Shared by the tests: a Screen on a headless device, and a way to run code that ends
// the program.
#include "devices/headless/headless_device.h"
#include "display/screen.h"

#include "display/font.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct HeadlessScreen {
    HeadlessDevice device;
    Screen screen{device};
};

// The exit status the code ended the program with, or nullopt if it returned.
inline std::optional<int> endStatusOf(const std::function<void()>& code) {
    try {
        code();
    } catch (const ProgramEnded& ended) {
        return ended.status;
    }
    return std::nullopt;
}

// The text shown in `length` cells from (row, column) in this colour on attribute 0, as
// far as the font can tell; '?' for a cell that shows no glyph that way.
inline std::string readText(const Screen& screen, int row, int column, int length, int colour) {
    auto shows = [&](int cellColumn, int character) {
        const Glyph& glyph = kFontGlyphs[character];
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                int expected = (glyph[y] & (0x80 >> x)) ? colour : 0;
                int px = 8 * (cellColumn - 1) + x, py = 16 * (row - 1) + y;
                if (screen.attributeAt(px, py) != expected) return false;
            }
        }
        return true;
    };
    std::string text;
    for (int c = column; c < column + length; ++c) {
        char found = '?';
        for (int character = 32; character < 256 + 32; ++character) {
            if (shows(c, character % 256)) {
                found = static_cast<char>(character % 256);
                break;
            }
        }
        text += found;
    }
    return text;
}

// Every pixel outside the cheque area (28,186)-(611,398), in order.
inline std::vector<int> pixelsOutsideTheChequeArea(const Screen& screen) {
    std::vector<int> pixels;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (x < 28 || x > 611 || y < 186 || y > 398) pixels.push_back(screen.attributeAt(x, y));
        }
    }
    return pixels;
}

#pragma once
// Shared by the tests: a Screen on a headless device, the main cycle stepped on it, and
// a way to run code that ends the program.
#include "app/main_cycle.h"
#include "app/start_up.h"
#include "devices/headless/headless_device.h"
#include "display/screen.h"

#include "display/font.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct HeadlessScreen {
    HeadlessDevice device;
    Screen screen{device};
};

// The exit status the code ended the program on `screen` with (1 for a refused call),
// or nullopt if the program goes on.
inline std::optional<int> endStatusOf(const Screen& screen, const std::function<void()>& code) {
    try {
        code();
    } catch (const IllegalFunctionCall&) {
        return 1;
    }
    return screen.endStatus();
}

// Start-up and the main cycle on a headless Screen, a pass a step, the keys typed ahead
// handed in one per wait for a key.
struct CycleRun : HeadlessScreen {
    PatternParams params;
    PatternState state;
    std::deque<std::string> keys;
    int beeps = 0;
    std::function<void()> onBeep; // at each beep, before its key is taken
    int stopAtBeep = 0;               // stop there, the pattern finished (0: never)
    bool stopAtContactScreen = false; // stop once the contact screen is drawn

    // The exit status, or nullopt once the cycle waits for a key and none is left, or it
    // stopped where asked.
    std::optional<int> run(const std::vector<std::string>& typed = {}) {
        keys.insert(keys.end(), typed.begin(), typed.end());
        startUp(screen, params);
        if (screen.endStatus()) return screen.endStatus();
        MainCycle cycle(screen, params, state);
        MonotonicTime now{};
        for (;;) {
            CycleWait wait = cycle.runMainCycle(now += kPassPeriod);
            ScreenNews news = screen.takeNews();
            if (news.beeped) {
                ++beeps;
                if (onBeep) onBeep();
                if (beeps == stopAtBeep) return std::nullopt;
            }
            if (news.contactScreen && stopAtContactScreen) return std::nullopt;
            if (wait.what == CycleWait::For::end) return screen.endStatus();
            if (wait.what != CycleWait::For::key) continue;
            if (keys.empty()) return std::nullopt;
            screen.handKey(keys.front());
            keys.pop_front();
        }
    }
};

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

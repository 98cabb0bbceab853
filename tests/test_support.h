#pragma once
// Shared by the tests: a Screen on a headless device, and a way to run code that ends
// the program.
#include "display/headless_device.h"
#include "display/screen.h"

#include <functional>
#include <optional>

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

#pragma once
// The picture a device was last given to show, and which version of it its window shows.
// The pointers are the Screen's own, valid while it lives.
#include "display/device.h"

#include <cstdint>

struct GivenPicture {
    const Framebuffer* pixels = nullptr; // none until the first present
    const Palette* palette = nullptr;
    const RowVersions* rowVersions = nullptr;
    std::uint64_t latestVersion = 0;
    std::uint64_t shownVersion = ~std::uint64_t{0};
    bool redrawWanted = true; // the window lost its content (expose, resize), or is new

    // Called by the frame loop after each step of the program.
    void take(const Picture& picture) {
        pixels = &picture.pixels;
        palette = &picture.palette;
        rowVersions = &picture.rowVersions;
        latestVersion = picture.version;
    }
    // A picture was given that the window does not show as it is.
    bool waiting() const { return pixels && (shownVersion != latestVersion || redrawWanted); }
};

#pragma once
// The screen as a PNG file: one palette index (the attribute) per pixel, and the palette.
#include "display/device.h"

#include <optional>
#include <string>

bool writeScreenPng(const std::string& path, const Framebuffer& pixels, const Palette& palette);

struct ScreenImage {
    Framebuffer pixels;
    Palette palette;
};
// nullopt if the file is missing or is not a 640 x 480 image with a 16-colour palette.
std::optional<ScreenImage> readScreenPng(const std::string& path);

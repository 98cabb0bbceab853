#pragma once
// PNG files, for the desktop's screenshots and the tools: the screen as one palette index
// (the attribute) per pixel and the palette, and pictures in full colour.
#include "display/device.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

bool writeScreenPng(const std::string& path, const Framebuffer& pixels, const Palette& palette);
// Into a file opened for writing, which stays open.
bool writeScreenPng(std::FILE* file, const Framebuffer& pixels, const Palette& palette);

// A width x height picture of red, green, blue and alpha bytes, row by row.
bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

struct ScreenImage {
    Framebuffer pixels;
    Palette palette;
};
// nullopt if the file is missing or is not a 640 x 480 image with a 16-colour palette.
std::optional<ScreenImage> readScreenPng(const std::string& path);

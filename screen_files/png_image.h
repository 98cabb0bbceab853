#pragma once
// PNG files, for the desktop's screenshots and the tools: the screen as one palette index
// (the attribute) per pixel and the palette, and pictures in full colour. Every PNG
// written names its cheque in a text chunk "cheque12" (the cheque's reference, when there
// is one) and the program in "Software". Written through libpng where there is one, else
// through zlib alone (png_bytes.h).
#include "display/device.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text chunks' keywords.
inline constexpr const char* kReferenceKeyword = "cheque12";
inline constexpr const char* kSoftwareKeyword = "Software";
// A reference is some 25 characters; one written is cut to this length.
inline constexpr std::size_t kLongestWrittenReference = 63;

// The same file's bytes; empty if encoding failed.
std::vector<std::uint8_t> encodeScreenPng(const Framebuffer& pixels, const Palette& palette,
                                          std::string_view reference);

// A width x height picture of red, green, blue (and alpha, with `alpha`) bytes, row by row;
// with `dotsPerInch`, the resolution it prints at (a pHYs chunk).
std::vector<std::uint8_t> encodeColourPng(int width, int height, bool alpha,
                                          const std::vector<std::uint8_t>& pixels,
                                          std::string_view reference, double dotsPerInch = 0);

#ifdef CHEQUE12_WITH_LIBPNG
// Into a file opened for writing, which stays open.
bool writeScreenPng(std::FILE* file, const Framebuffer& pixels, const Palette& palette,
                    std::string_view reference);

struct ScreenImage {
    Framebuffer pixels;
    Palette palette;
};
// nullopt if the file is missing or is not a 640 x 480 image with a 16-colour palette.
std::optional<ScreenImage> readScreenPng(const std::string& path);
#endif

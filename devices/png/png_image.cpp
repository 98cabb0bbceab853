/*
 * Writes the screen as a PNG of 4-bit palette indices, reads such a file back into indices and
 * palette, and writes RGBA pixels at 8 bits a channel. The libpng work runs the same course each
 * time: create the structs, set the point errors return to, then header, rows and end, with the
 * structs destroyed on every way out. Failure comes back as false from the writers and nullopt
 * from the reader.
 */
#include "devices/png/png_image.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

} // namespace

bool writeScreenPng(const std::string& path, const Framebuffer& pixels, const Palette& palette) {
    File file(std::fopen(path.c_str(), "wb"));
    // Flushing here brings out a late write error, such as a full disk, while it can still be
    // reported; the deleter ignores what fclose returns.
    return file && writeScreenPng(file.get(), pixels, palette) && std::fflush(file.get()) == 0;
}

bool writeScreenPng(std::FILE* file, const Framebuffer& pixels, const Palette& palette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error in a later libpng call jumps back here with a non-zero value, so this branch cleans
    // up after failed creation and failed writing alike; the destroy call accepts null structs.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) {
        colours[a] = {eightBitLevel(palette[a].red), eightBitLevel(palette[a].green),
                      eightBitLevel(palette[a].blue)};
    }
    png_set_PLTE(png, info, colours, kAttributeCount);
    png_write_info(png, info);
    png_set_packing(png); // one byte per pixel in, two pixels per byte out
    for (int y = 0; y < kScreenHeight; ++y) {
        png_write_row(png, &pixels[y * kScreenWidth]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    File file(std::fopen(path.c_str(), "wb"));
    // The row loop relies on this exact size: 2 x 3 pixels need 24 bytes, and row 1 starts at byte
    // 8.
    if (!file || rgba.size() != std::size_t(width) * height * 4) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &rgba[std::size_t(y) * width * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file.get()) == 0;
}

std::optional<ScreenImage> readScreenPng(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Made before setjmp, so that it is still alive after a jump back and the return frees it.
    auto image = std::make_unique<ScreenImage>();
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    png_colorp colours = nullptr;
    int colourCount = 0;
    bool fits = png_get_image_width(png, info) == kScreenWidth &&
                png_get_image_height(png, info) == kScreenHeight &&
                png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                png_get_PLTE(png, info, &colours, &colourCount) && colourCount == kAttributeCount;
    if (!fits) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    // Brings 8-bit levels to 0..63, rounded to the nearest: 255 gives 63, and 128 gives 8191 / 255
    // = 32.
    for (int a = 0; a < kAttributeCount; ++a) {
        image->palette[a] = {std::uint8_t((colours[a].red * 63 + 127) / 255),
                             std::uint8_t((colours[a].green * 63 + 127) / 255),
                             std::uint8_t((colours[a].blue * 63 + 127) / 255)};
    }
    png_set_packing(png);
    // Puts the unpacking into effect before the first row, so each pixel arrives as an index in
    // its own byte.
    png_read_update_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        png_read_row(png, &image->pixels[y * kScreenWidth], nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return *image;
}

#include "screen_files/png_image.h"

#include "app/version.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

std::uint8_t eightBit(std::uint8_t level) {
    return std::uint8_t(level * 255 / 63);
}

// The text chunks, uncompressed (tEXt), before the pixels.
void putTexts(png_structp png, png_infop info, std::string_view reference) {
    static const std::string software = std::string("cheque12 ") + kVersion;
    std::string value(reference);
    png_text texts[2] = {};
    int count = 0;
    auto put = [&](const char* keyword, const std::string& text) {
        texts[count].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[count].key = const_cast<char*>(keyword);
        texts[count].text = const_cast<char*>(text.c_str());
        texts[count].text_length = text.size();
        ++count;
    };
    if (!value.empty()) put(kReferenceKeyword, value);
    put(kSoftwareKeyword, software);
    png_set_text(png, info, texts, count); // copied by libpng
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// The screen through an output already set up on `png`.
bool putScreen(png_structp png, png_infop info, const Framebuffer& pixels, const Palette& palette,
               std::string_view reference) {
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) {
        colours[a] = {eightBit(palette[a].red), eightBit(palette[a].green),
                      eightBit(palette[a].blue)};
    }
    png_set_PLTE(png, info, colours, kAttributeCount);
    putTexts(png, info, reference);
    png_write_info(png, info);
    png_set_packing(png); // one byte per pixel in, two pixels per byte out
    for (int y = 0; y < kScreenHeight; ++y) {
        png_write_row(png, &pixels[y * kScreenWidth]);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool writeScreenPng(std::FILE* file, const Framebuffer& pixels, const Palette& palette,
                    std::string_view reference) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    putScreen(png, info, pixels, palette, reference);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<std::uint8_t> encodeScreenPng(const Framebuffer& pixels, const Palette& palette,
                                          std::string_view reference) {
    std::vector<std::uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        bytes.clear();
        return bytes;
    }
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    putScreen(png, info, pixels, palette, reference);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::vector<std::uint8_t> encodeColourPng(int width, int height, bool alpha,
                                          const std::vector<std::uint8_t>& pixels,
                                          std::string_view reference) {
    std::vector<std::uint8_t> bytes;
    const std::size_t rowBytes = std::size_t(width) * (alpha ? 4 : 3);
    if (pixels.size() != rowBytes * height) return bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        bytes.clear();
        return bytes;
    }
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    putTexts(png, info, reference);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &pixels[rowBytes * y]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::optional<ScreenImage> readScreenPng(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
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
    for (int a = 0; a < kAttributeCount; ++a) {
        image->palette[a] = {std::uint8_t((colours[a].red * 63 + 127) / 255),
                             std::uint8_t((colours[a].green * 63 + 127) / 255),
                             std::uint8_t((colours[a].blue * 63 + 127) / 255)};
    }
    png_set_packing(png);
    png_read_update_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        png_read_row(png, &image->pixels[y * kScreenWidth], nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return *image;
}

/*
 * Writes and reads PNGs through libpng. Writing is split into two steps that writePng runs in
 * turn: one says where the bytes go, a file or a vector, and the other sends header, texts and
 * rows. The steps are closures over the caller's data, so they are run while that data still
 * lives. An error inside libpng comes back by a long jump to the setjmp in writePng or
 * readScreenPng, which frees libpng's structs and reports failure as false, an empty vector or
 * nullopt. Reading accepts just the screen's own size with a 16-colour palette, and turns the
 * colours back into 6-bit levels.
 */
#include "screen_files/png_image.h"

#include "app/version.h"
#include "screen_files/file_input.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using File = OpenFile;

// libpng's own handlers print "libpng error: ..." on standard error; a failure is the
// caller's to tell, once, in its own words (errno says why a write failed).
[[noreturn]] void failQuietly(png_structp png, png_const_charp) {
    // libpng requires that its error handler does not return. The jump lands at the setjmp of
    // whichever function created this struct.
    png_longjmp(png, 1);
}
// A warning does not stop libpng, so the work goes on and nothing is printed.
void ignoreWarning(png_structp, png_const_charp) {}

// The text chunks, uncompressed (tEXt), before the pixels.
void putTexts(png_structp png, png_infop info, std::string_view reference) {
    static const std::string software = std::string("cheque12 ") + kVersion;
    char value[kLongestWrittenReference + 1] = "";
    // A string_view need not end in a zero byte, so the precision bounds how far it is read.
    // snprintf cuts the copy to 63 characters and adds the terminator that strlen needs below.
    std::snprintf(value, sizeof value, "%.*s", int(reference.size()), reference.data());
    png_text texts[2] = {};
    int count = 0;
    auto put = [&](const char* keyword, const char* text) {
        texts[count].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[count].key = const_cast<char*>(keyword);
        texts[count].text = const_cast<char*>(text);
        texts[count].text_length = std::strlen(text);
        ++count;
    };
    // With an empty reference the chunk is left out altogether, and Software becomes the sole
    // text.
    if (value[0]) put(kReferenceKeyword, value);
    put(kSoftwareKeyword, software.c_str());
    png_set_text(png, info, texts, count); // copied by libpng
}

// Called by libpng with each run of output. The io pointer is the vector that intoMemory
// registered, so the file builds up in order.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// One PNG written: `attach` sets where the bytes go, `put` writes the picture. False if
// libpng gave up, which it says by jumping back here.
using PngStep = std::function<void(png_structp, png_infop)>;
bool writePng(const PngStep& attach, const PngStep& put) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // If either struct could not be made, info is null and the test stops before setjmp, which
    // needs a valid png. The destroy call accepts the null pointers left in that case.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    attach(png, info);
    put(png, info);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Holds the vector by reference: it must outlive the step, and it gains bytes while the picture is
// being written.
PngStep intoMemory(std::vector<std::uint8_t>& bytes) {
    return [&bytes](png_structp png, png_infop) { png_set_write_fn(png, &bytes, appendBytes, nullptr); };
}

// Pixels and palette are held by reference and the reference's characters are merely viewed, so
// the returned step must be run before any of them goes away.
PngStep screen(const Framebuffer& pixels, const Palette& palette, std::string_view reference) {
    return [&pixels, &palette, reference](png_structp png, png_infop info) {
        png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color colours[kAttributeCount];
        for (int a = 0; a < kAttributeCount; ++a) {
            colours[a] = {eightBitLevel(palette[a].red), eightBitLevel(palette[a].green),
                          eightBitLevel(palette[a].blue)};
        }
        // Palette and texts are set before png_write_info, which writes out the chunks that come
        // ahead of the pixels.
        png_set_PLTE(png, info, colours, kAttributeCount);
        putTexts(png, info, reference);
        png_write_info(png, info);
        png_set_packing(png); // one byte per pixel in, two pixels per byte out
        for (int y = 0; y < kScreenHeight; ++y) png_write_row(png, &pixels[y * kScreenWidth]);
    };
}

} // namespace

bool writeScreenPng(std::FILE* file, const Framebuffer& pixels, const Palette& palette,
                    std::string_view reference) {
    return writePng([file](png_structp png, png_infop) { png_init_io(png, file); },
                    screen(pixels, palette, reference));
}

std::vector<std::uint8_t> encodeScreenPng(const Framebuffer& pixels, const Palette& palette,
                                          std::string_view reference) {
    std::vector<std::uint8_t> bytes;
    // A failure part of the way leaves some bytes behind. They are cleared, so that a broken file
    // is not taken for a whole one.
    if (!writePng(intoMemory(bytes), screen(pixels, palette, reference))) bytes.clear();
    return bytes;
}

std::vector<std::uint8_t> encodeColourPng(int width, int height, bool alpha,
                                          const std::vector<std::uint8_t>& pixels,
                                          std::string_view reference, double dotsPerInch) {
    std::vector<std::uint8_t> bytes;
    const std::size_t rowBytes = std::size_t(width) * (alpha ? 4 : 3);
    // The rows below are addressed straight into `pixels`, so a wrong size would read outside it.
    if (pixels.size() != rowBytes * height) return bytes;
    auto put = [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        putTexts(png, info, reference);
        if (dotsPerInch > 0) {
            // From dots per inch to dots per metre, to the nearest whole number: 72 becomes 2835.
            const auto perMetre = png_uint_32(std::lround(dotsPerInch / 0.0254));
            png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
        }
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, &pixels[rowBytes * y]);
    };
    if (!writePng(intoMemory(bytes), put)) bytes.clear();
    return bytes;
}

std::optional<ScreenImage> readScreenPng(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Made before setjmp and not reassigned after it, like png and info, so all three still hold
    // their values when libpng jumps back.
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
        // Back from 0..255 to 0..63, the 127 making it round to nearest: 129 gives 8254 / 255 =
        // 32.
        image->palette[a] = {std::uint8_t((colours[a].red * 63 + 127) / 255),
                             std::uint8_t((colours[a].green * 63 + 127) / 255),
                             std::uint8_t((colours[a].blue * 63 + 127) / 255)};
    }
    // Has libpng spread packed pixels to one byte each, as the framebuffer holds them. It must be
    // asked for before png_read_update_info, which settles the row layout.
    png_set_packing(png);
    png_read_update_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        png_read_row(png, &image->pixels[y * kScreenWidth], nullptr);
    }
    // Reads on to the end chunk, so a file cut short after its last row is refused too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return *image;
}

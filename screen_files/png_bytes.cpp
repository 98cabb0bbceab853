/*
 * Builds whole PNG files in memory, with zlib supplying the CRCs and the compressed stream. Both
 * public functions follow one path: signature and header, then the chunks that must stand ahead of
 * the pixels, then rows led by a filter byte, compressed into a single pixel chunk and closed by
 * the end chunk. The output vector is handed along and grows at its end, so the order of the calls
 * is the order of the chunks in the file. An empty vector means failure.
 */
#include "screen_files/png_bytes.h"

#include <zlib.h>

#include <cmath>

namespace {

// Highest byte first, as PNG stores its numbers: 640 (0x280) goes out as 00 00 02 80.
void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// A chunk: its length, type, data and the CRC of type and data.
void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    putBigEndian(out, std::uint32_t(data.size()));
    // An index and not a pointer, because the inserts below may move the vector's storage. The CRC
    // starts here, so the length ahead of it stays out.
    std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, &out[typeAt], uInt(out.size() - typeAt));
    putBigEndian(out, std::uint32_t(crc));
}

// Stretches 0..63 to 0..255, rounding down: 63 gives 255, 32 gives 129. The product is formed as
// an int, so it does not wrap at 256.
std::uint8_t eightBit(std::uint8_t level) {
    return std::uint8_t(level * 255 / 63);
}

// The signature and the header: bit depth and colour type, deflate, no filter, no interlace.
std::vector<std::uint8_t> started(int width, int height, std::uint8_t bitDepth, std::uint8_t colourType) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> out(kSignature, kSignature + 8);
    std::vector<std::uint8_t> header;
    putBigEndian(header, std::uint32_t(width));
    putBigEndian(header, std::uint32_t(height));
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    putChunk(out, "IHDR", header);
    return out;
}

void putTexts(std::vector<std::uint8_t>& out, const PngTexts& texts) {
    for (const auto& [keyword, text] : texts) {
        std::vector<std::uint8_t> data(keyword.begin(), keyword.end());
        // The zero byte parts keyword from text. The text itself needs no terminator, as the
        // chunk's length says where it ends.
        data.push_back(0);
        data.insert(data.end(), text.begin(), text.end());
        putChunk(out, "tEXt", data);
    }
}

// The rows, each already led by its filter type, compressed into the pixels' chunk, and
// the end; empty if zlib failed.
std::vector<std::uint8_t> finished(std::vector<std::uint8_t> out, const std::vector<std::uint8_t>& rows) {
    // compressBound is the worst case, so compress2 has room enough. It then overwrites packedSize
    // with the length really used, which the resize below relies on.
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

} // namespace

std::vector<std::uint8_t> screenPngBytes(const Framebuffer& pixels, const Palette& palette,
                                         const PngTexts& texts) {
    std::vector<std::uint8_t> out = started(kScreenWidth, kScreenHeight, 4, 3); // 4 bits, palette
    std::vector<std::uint8_t> colours;
    for (const Rgb6& c : palette) colours.insert(colours.end(), {eightBit(c.red), eightBit(c.green), eightBit(c.blue)});
    putChunk(out, "PLTE", colours);
    putTexts(out, texts);

    // Each row: filter type 0, then two pixels a byte, the left one in the high half.
    constexpr int kRowBytes = 1 + kScreenWidth / 2;
    std::vector<std::uint8_t> rows(std::size_t(kRowBytes) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        std::uint8_t* row = &rows[std::size_t(y) * kRowBytes];
        const std::uint8_t* source = &pixels[std::size_t(y) * kScreenWidth];
        row[0] = 0;
        for (int x = 0; x < kScreenWidth; x += 2)
            row[1 + x / 2] = std::uint8_t((source[x] & 15) << 4 | (source[x + 1] & 15));
    }
    return finished(std::move(out), rows);
}

std::vector<std::uint8_t> colourPngBytes(int width, int height, bool alpha, const std::vector<std::uint8_t>& pixels,
                                         const PngTexts& texts, double dotsPerInch) {
    const std::size_t rowBytes = std::size_t(width) * (alpha ? 4 : 3);
    // The signs are tested first, so the huge rowBytes that a negative width wraps to is not
    // relied on.
    if (width <= 0 || height <= 0 || pixels.size() != rowBytes * std::size_t(height)) return {};
    std::vector<std::uint8_t> out = started(width, height, 8, alpha ? 6 : 2);
    putTexts(out, texts);
    if (dotsPerInch > 0) {
        std::vector<std::uint8_t> resolution;
        // The chunk counts pixels per metre, and an inch is 0.0254 m: 300 dots per inch become
        // 11811.
        const auto perMetre = std::uint32_t(std::lround(dotsPerInch / 0.0254));
        putBigEndian(resolution, perMetre);
        putBigEndian(resolution, perMetre);
        resolution.push_back(1); // the unit: the metre
        putChunk(out, "pHYs", resolution);
    }
    std::vector<std::uint8_t> rows;
    rows.reserve((rowBytes + 1) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        rows.push_back(0); // filter type 0
        rows.insert(rows.end(), pixels.begin() + std::ptrdiff_t(rowBytes * y), pixels.begin() + std::ptrdiff_t(rowBytes * (y + 1)));
    }
    return finished(std::move(out), rows);
}

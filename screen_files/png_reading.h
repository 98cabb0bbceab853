#pragma once
// Reading a PNG file with zlib alone, so that every build that has zlib (Windows' too, with
// no libpng there) reads the same files the same way. The chunks are walked with their
// CRCs checked; the pixels come out a row at a time, each as the one colour it shows, so
// that a large picture is never held whole; the text chunks are handed over as they are.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// A pixel that is no single opaque colour: see-through, or a 16-bit level between two
// 8-bit ones.
inline constexpr std::uint32_t kNoOneColour = 0xff000000;

// The most an ancillary chunk may hold to be read: a text chunk claiming gigabytes is
// passed over unread. A cheque's reference is about 30 bytes.
inline constexpr std::size_t kLargestChunk = 64 * 1024;

struct PngHeader {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    bool interlaced = false;
};

struct PngVisitor {
    // Once the header is read, before anything is allocated for the pixels: false stops
    // the reading there (the visitor keeps why).
    std::function<bool(const PngHeader&)> header;
    // Each tEXt, zTXt and iTXt chunk of up to kLargestChunk bytes: its type and data.
    std::function<void(std::string_view type, const std::uint8_t* data, std::size_t size)> text;
    // Row y, top first, `width` pixels as 0xRRGGBB or kNoOneColour.
    std::function<void(std::uint32_t y, const std::uint32_t* colours)> row;
};

struct PngReadResult {
    std::string problem;          // "" when read to its end (or stopped by the header visitor)
    bool chunkPassedOver = false; // an ancillary chunk too large to read
};

// Whether the file's first 8 bytes, read here, are a PNG's signature.
bool readPngSignature(std::FILE* file);
// The rest of the file, after its signature.
PngReadResult readPngAfterSignature(std::FILE* file, const PngVisitor& visitor);

#pragma once
// PNG files made piece by piece by the tests, for what no writer makes on purpose.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// A chunk as a PNG file holds it: length, type, data, checksum.
inline std::vector<std::uint8_t> pngChunk(const char* type, const std::string& data) {
    auto bigEndian = [](std::uint32_t n) {
        return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    };
    std::string typed = std::string(type, 4) + data;
    std::string chunk = bigEndian(std::uint32_t(data.size())) + typed +
                        bigEndian(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    return std::vector<std::uint8_t>(chunk.begin(), chunk.end());
}

inline std::string deflated(const std::string& text) {
    std::string out(compressBound(uLong(text.size())), '\0');
    uLongf length = uLongf(out.size());
    compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(text.data()),
             uLong(text.size()));
    out.resize(length);
    return out;
}

/*
 * Converts between code page 437 bytes and Unicode through one table, kCp437ToUnicode, searched
 * byte by byte on the way in and indexed directly on the way out.
 */
#include "display/cp437.h"

std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint) {
    if (codePoint == 0) return std::nullopt;
    for (int byte = 1; byte < 256; ++byte) {
        if (kCp437ToUnicode[byte] == codePoint) return static_cast<std::uint8_t>(byte);
    }
    return std::nullopt;
}

std::string cp437ToUtf8(std::string_view text) {
    std::string out;
    for (unsigned char byte : text) {
        char32_t c = byte == 0 ? U' ' : kCp437ToUnicode[byte];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes reach no further than U+FFFF; U+2588 becomes E2 96 88.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

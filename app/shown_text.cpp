/*
 * Walks through the text one character at a time: the decoder gives the length and code point of
 * the sequence at hand, the classifier tells whether a terminal would act on it, and the loop then
 * copies the bytes or writes them as escapes. Each step moves on by at least one byte, so
 * malformed input cannot stall it.
 */
#include "app/shown_text.h"

#include <algorithm>
#include <cstdio>

namespace {

// The length of the UTF-8 sequence at the start of `text` and its code point; 0 where it
// is not one (a stray byte, a sequence cut short, an overlong form or a surrogate).
std::size_t utf8Sequence(std::string_view text, char32_t& point) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Needs at least one byte; the loop in shownText passes a non-empty rest.
    unsigned char lead = byte(0);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || length > text.size()) return 0;
    // Keeps the lead byte's payload bits: C3 A9 gives 0x03 here, then 0x03 << 6 | 0x29 = 0xe9.
    point = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) >> 6) != 2) return 0;
        point = point << 6 | (byte(k) & 0x3f);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the 0x80 that two bytes must reach, so it is refused as overlong.
    if (point < kLeast[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return 0;
    return length;
}

bool steersTheTerminal(char32_t point) {
    return point < 0x20 || (point >= 0x7f && point <= 0x9f) || point == 0x200e || point == 0x200f ||
           (point >= 0x202a && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069);
}

} // namespace

std::string shownText(std::string_view text, std::size_t longest) {
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters) {
        // Tested while text is still left, so a text of exactly `longest` characters gets no dots.
        // An escaped sequence counts as one character, however many columns it fills.
        if (characters == longest) return shown + "...";
        char32_t point = 0;
        std::size_t length = utf8Sequence(text.substr(at), point);
        if (length > 0 && !steersTheTerminal(point)) {
            shown.append(text.substr(at, length));
        } else {
            for (std::size_t k = 0; k < std::max<std::size_t>(length, 1); ++k) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[at + k]));
                shown += escaped;
            }
        }
        at += std::max<std::size_t>(length, 1);
    }
    return shown;
}

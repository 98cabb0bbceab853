/*
 * Both directions shift input into the low end of a 32-bit accumulator, where `held` counts the
 * bits not yet written out; older bits linger above them until masked, cast or shifted away.
 */
#include "paper/base64url.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

} // namespace

std::string base64urlEncode(std::span<const std::uint8_t> bytes) {
    std::string text;
    std::uint32_t bits = 0;
    int held = 0;
    for (std::uint8_t byte : bytes) {
        bits = (bits << 8) | byte;
        held += 8;
        // Four held bits plus a new byte make 12, enough for two characters.
        while (held >= 6) {
            held -= 6;
            text.push_back(kAlphabet[(bits >> held) & 63]);
        }
    }
    // Zero bits fill the last character: 0xFF leaves 11, which becomes 110000, or 48, 'w'.
    if (held > 0) text.push_back(kAlphabet[(bits << (6 - held)) & 63]);
    return text;
}

std::optional<std::vector<std::uint8_t>> base64urlDecode(std::string_view text) {
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        int value = valueOf(c);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | std::uint32_t(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(std::uint8_t(bits >> held));
        }
    }
    // After "_w" the four leftover bits are zero, giving 0xFF; "_x" leaves 0001 and is refused.
    if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;
    return bytes;
}

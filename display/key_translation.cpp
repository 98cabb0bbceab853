/*
 * Turns SDL key presses and typed text into key strings by two separate routes. keyFromKeyDown
 * goes by key code and modifiers and gives nothing for a plain letter, which keysFromText takes
 * instead from the typed UTF-8, decoding it and looking each character up in code page 437.
 */
#include "display/key_translation.h"

#include "display/cp437.h"

namespace {

std::string extended(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

// PC keyboard scan codes of the letter keys, a to z.
constexpr int kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

} // namespace

std::optional<std::string> keyFromKeyDown(SDL_Keycode key, Uint16 modifiers) {
    bool letter = key >= SDLK_a && key <= SDLK_z;
    // Tested before Ctrl, so a letter with both held gives its scan code.
    if (letter && (modifiers & KMOD_ALT)) return extended(kLetterScanCodes[key - SDLK_a]);
    // Ctrl with a to z gives the bytes 1 to 26: Ctrl+C is 3.
    if (letter && (modifiers & KMOD_CTRL)) return std::string(1, char(key - SDLK_a + 1));
    if (key >= SDLK_F1 && key <= SDLK_F10) return extended(59 + (key - SDLK_F1));
    switch (key) {
    case SDLK_ESCAPE: return std::string(1, '\x1b');
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return std::string(1, '\r');
    case SDLK_BACKSPACE: return std::string(1, '\b');
    case SDLK_TAB: return std::string(1, '\t');
    case SDLK_F11: return extended(133);
    case SDLK_F12: return extended(134);
    case SDLK_HOME: return extended(71);
    case SDLK_UP: return extended(72);
    case SDLK_PAGEUP: return extended(73);
    case SDLK_LEFT: return extended(75);
    case SDLK_RIGHT: return extended(77);
    case SDLK_END: return extended(79);
    case SDLK_DOWN: return extended(80);
    case SDLK_PAGEDOWN: return extended(81);
    case SDLK_INSERT: return extended(82);
    case SDLK_DELETE: return extended(83);
    default: return std::nullopt;
    }
}

std::string keysFromText(const char* utf8) {
    std::string keys;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        char32_t c;
        int length;
        if (*p < 0x80) c = *p, length = 1;
        else if ((*p & 0xE0) == 0xC0) c = *p & 0x1F, length = 2;
        else if ((*p & 0xF0) == 0xE0) c = *p & 0x0F, length = 3;
        else c = *p & 0x07, length = 4;
        int i = 1;
        // Stops at the first byte that continues nothing, the closing zero included, so the text
        // is not overrun. That byte is then decoded afresh: E2 41 loses the E2 and keeps the A.
        for (; i < length && (p[i] & 0xC0) == 0x80; ++i) c = (c << 6) | (p[i] & 0x3F);
        p += i;
        if (i != length) continue; // a broken sequence gives nothing
        if (auto byte = unicodeToCp437(c)) keys += static_cast<char>(*byte);
    }
    return keys;
}

#include "devices/win32/win32_keys.h"

#include "display/cp437.h"
#include "display/key_codes.h"

#include <windows.h>

std::optional<std::string> keyFromVirtualKey(unsigned virtualKey, bool alt, bool ctrl) {
    // Alt with a letter; Ctrl and Alt together are AltGr, which types characters.
    if (virtualKey >= 'A' && virtualKey <= 'Z' && alt && !ctrl)
        return scanCodeKey(scan_code::kLetters[virtualKey - 'A']);
    if (virtualKey >= VK_F1 && virtualKey <= VK_F10)
        return scanCodeKey(scan_code::kF1 + int(virtualKey - VK_F1));
    switch (virtualKey) {
    case VK_F11:
        return scanCodeKey(scan_code::kF11);
    case VK_F12:
        return scanCodeKey(scan_code::kF12);
    case VK_HOME:
        return scanCodeKey(scan_code::kHome);
    case VK_UP:
        return scanCodeKey(scan_code::kUp);
    case VK_PRIOR:
        return scanCodeKey(scan_code::kPageUp);
    case VK_LEFT:
        return scanCodeKey(scan_code::kLeft);
    case VK_RIGHT:
        return scanCodeKey(scan_code::kRight);
    case VK_END:
        return scanCodeKey(scan_code::kEnd);
    case VK_DOWN:
        return scanCodeKey(scan_code::kDown);
    case VK_NEXT:
        return scanCodeKey(scan_code::kPageDown);
    case VK_INSERT:
        return scanCodeKey(scan_code::kInsert);
    case VK_DELETE:
        return scanCodeKey(scan_code::kDelete);
    default:
        return std::nullopt; // Esc, Return, Tab, Backspace and the rest come as WM_CHAR
    }
}

std::optional<std::string> CharacterReader::read(char16_t unit) {
    char32_t character = unit;
    if (unit >= 0xD800 && unit < 0xDC00) {
        highSurrogate_ = unit;
        return std::nullopt;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        if (!highSurrogate_) return std::nullopt;
        character = 0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
    }
    highSurrogate_ = 0;
    if (character == '\n') character = '\r'; // Ctrl+Return is Return too
    // Esc, Return, Tab, Backspace and Ctrl with a letter are control codes, which are
    // the keys themselves; code page 437 draws glyphs for those bytes.
    if (character < 0x20) return std::string(1, char(character));
    auto byte = unicodeToCp437(character);
    if (!byte) return std::nullopt;
    return std::string(1, char(*byte));
}

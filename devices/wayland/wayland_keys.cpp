/*
 * Sorts one key press two ways: into a command for the window, or into the bytes the program
 * reads. Both functions work from the press alone and keep no state. The window's question has to
 * be asked first, because the program's translation ignores Alt on Enter and would give a carriage
 * return for Alt+Enter as well.
 */
#include "devices/wayland/wayland_keys.h"

#include "devices/common/typed_keys.h"
#include "display/key_codes.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <iterator>

namespace {

struct NamedKey {
    xkb_keysym_t symbol;
    int scanCode;
};

// Keys without a character; the keypad's come so only while Num Lock is off (with it
// on they type digits as text).
constexpr NamedKey kNamedKeys[] = {
    {XKB_KEY_F11, scan_code::kF11},
    {XKB_KEY_F12, scan_code::kF12},
    {XKB_KEY_Home, scan_code::kHome},
    {XKB_KEY_Up, scan_code::kUp},
    {XKB_KEY_Prior, scan_code::kPageUp},
    {XKB_KEY_Left, scan_code::kLeft},
    {XKB_KEY_Right, scan_code::kRight},
    {XKB_KEY_End, scan_code::kEnd},
    {XKB_KEY_Down, scan_code::kDown},
    {XKB_KEY_Next, scan_code::kPageDown},
    {XKB_KEY_Insert, scan_code::kInsert},
    {XKB_KEY_Delete, scan_code::kDelete},
    {XKB_KEY_KP_Home, 71},
    {XKB_KEY_KP_Up, 72},
    {XKB_KEY_KP_Prior, 73},
    {XKB_KEY_KP_Left, 75},
    {XKB_KEY_KP_Right, 77},
    {XKB_KEY_KP_End, 79},
    {XKB_KEY_KP_Down, 80},
    {XKB_KEY_KP_Next, 81},
    {XKB_KEY_KP_Insert, 82},
    {XKB_KEY_KP_Delete, 83},
};

// The letter a-z a symbol is, either case; 0 for none.
char letterOf(xkb_keysym_t symbol) {
    xkb_keysym_t lower = xkb_keysym_to_lower(symbol);
    // Both cases fold to one, so C and c give 'c'; an accented or non-Latin letter falls outside
    // the range and gives 0, which callers test as false.
    return lower >= XKB_KEY_a && lower <= XKB_KEY_z ? char('a' + (lower - XKB_KEY_a)) : 0;
}

} // namespace

WindowCommand windowCommandOf(const PressedKey& key) {
    if ((key.symbol == XKB_KEY_Return || key.symbol == XKB_KEY_KP_Enter) && key.alt)
        return WindowCommand::toggleFullscreen;
    if (key.symbol == XKB_KEY_Print) return WindowCommand::savePicture;
    return WindowCommand::none;
}

std::optional<std::string> programKeyOf(const PressedKey& key) {
    // Letters go first so that a held Alt or Ctrl decides before the typed text is looked at. Alt
    // wins when both are held; Ctrl+C gives 3 - 1 + 1 = 3. With neither held, the letter falls
    // through to its text, which keeps its case.
    if (char letter = letterOf(key.symbol)) {
        if (key.alt) return scanCodeKey(scan_code::kLetters[letter - 'a']);
        if (key.ctrl) return std::string(1, char(letter - 'a' + 1));
    }
    // F1 to F10 run on in both numberings, so F3 is kF1 + 2; F11 and F12 are looked up in the
    // table instead.
    if (key.symbol >= XKB_KEY_F1 && key.symbol <= XKB_KEY_F10)
        return scanCodeKey(scan_code::kF1 + int(key.symbol - XKB_KEY_F1));
    for (const NamedKey& named : kNamedKeys)
        if (named.symbol == key.symbol) return scanCodeKey(named.scanCode);
    switch (key.symbol) { // control characters, which text in code page 437 cannot say
    case XKB_KEY_Escape:
        return std::string(1, '\x1b');
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return std::string(1, '\r');
    case XKB_KEY_BackSpace:
        return std::string(1, '\b');
    case XKB_KEY_Tab:
        return std::string(1, '\t');
    default:
        break;
    }
    std::string typed = keysFromText(key.text);
    // No text becomes nullopt, so a returned key is never an empty string.
    if (typed.empty()) return std::nullopt;
    return typed;
}

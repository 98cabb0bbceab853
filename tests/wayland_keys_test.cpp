/*
 * Checks how a key press reported by xkbcommon is turned into the program's key text and into a
 * command for the window. Each test walks a table of presses and passes each one to the functions
 * under test, with the case's name printed on a mismatch. The first table holds presses that must
 * leave the window alone, the second those at the border between keys and window commands.
 */
#include "devices/wayland/wayland_keys.h"

#include "display/key_codes.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <optional>
#include <string>

namespace {

// A key without a character of its own is two bytes, a zero and then the scan code: extended(71)
// is the bytes 0 and 71. The string is built from a list of characters because a leading zero
// would end an ordinary C string at once.
std::string extended(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

// Each press as xkbcommon reports it: the symbol after the layout and modifiers, and the
// text it types (Ctrl already turned into a control character there).
struct KeyCase {
    const char* name;
    // In the tables the values are the symbol, the text, then Alt and Ctrl, both off when left
    // out.
    PressedKey pressed;
    // nullopt means the press gives the program no key at all.
    std::optional<std::string> expected;
};

TEST(WaylandKeys, GiveTheKeysTheOtherDesktopKeyboardsGive) {
    // Alt with a letter goes by the letter's place in the alphabet, so 'x' - 'a' picks entry 23 of
    // kLetters for both x and X. Delete and the Alt rows show that the scan code wins even where
    // the press also carries text.
    const KeyCase cases[] = {
        {"Escape", {XKB_KEY_Escape, "\x1b"}, "\x1b"},
        {"Return", {XKB_KEY_Return, "\r"}, "\r"},
        {"keypad Enter", {XKB_KEY_KP_Enter, "\r"}, "\r"},
        {"Backspace", {XKB_KEY_BackSpace, "\b"}, "\b"},
        {"Tab", {XKB_KEY_Tab, "\t"}, "\t"},
        {"Space", {XKB_KEY_space, " "}, " "},
        {"a letter", {XKB_KEY_a, "a"}, "a"},
        {"Shift and a letter", {XKB_KEY_A, "A"}, "A"},
        {"pound sign, in code page 437", {XKB_KEY_sterling, "\xc2\xa3"}, "\x9c"},
        {"AltGr's character, no Alt", {XKB_KEY_at, "@"}, "@"},
        {"a character code page 437 lacks", {XKB_KEY_EuroSign, "\xe2\x82\xac"}, std::nullopt},
        {"a modifier alone", {XKB_KEY_Shift_L, ""}, std::nullopt},
        {"Ctrl+C", {XKB_KEY_c, "\x03", false, true}, "\x03"},
        {"Ctrl+Shift+C", {XKB_KEY_C, "\x03", false, true}, "\x03"},
        {"Alt+X", {XKB_KEY_x, "x", true}, extended(scan_code::kLetters['x' - 'a'])},
        {"Alt+Shift+X", {XKB_KEY_X, "X", true}, extended(scan_code::kLetters['x' - 'a'])},
        {"F1", {XKB_KEY_F1, ""}, extended(scan_code::kF1)},
        {"F10", {XKB_KEY_F10, ""}, extended(scan_code::kF1 + 9)},
        {"F11", {XKB_KEY_F11, ""}, extended(scan_code::kF11)},
        {"F12", {XKB_KEY_F12, ""}, extended(scan_code::kF12)},
        {"Up", {XKB_KEY_Up, ""}, extended(scan_code::kUp)},
        {"Page Down", {XKB_KEY_Next, ""}, extended(scan_code::kPageDown)},
        {"Delete", {XKB_KEY_Delete, "\x7f"}, extended(scan_code::kDelete)},
        {"keypad 7, Num Lock off", {XKB_KEY_KP_Home, ""}, extended(71)},
        {"keypad ., Num Lock off", {XKB_KEY_KP_Delete, ""}, extended(83)},
        {"keypad 7, Num Lock on", {XKB_KEY_KP_7, "7"}, "7"},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(programKeyOf(c.pressed), c.expected) << c.name;
        // A press that gives the program a key, or gives nothing, must not act on the window as
        // well.
        EXPECT_EQ(windowCommandOf(c.pressed), WindowCommand::none) << c.name;
    }
}

// Return needs Alt to become a command, and Ctrl in its place must not do. PrintScreen saves a
// picture with or without Ctrl.
TEST(WaylandKeys, AltEnterAndPrintScreenControlTheWindow) {
    const struct {
        const char* name;
        PressedKey pressed;
        WindowCommand expected;
    } cases[] = {
        {"Alt+Return", {XKB_KEY_Return, "\r", true}, WindowCommand::toggleFullscreen},
        {"Alt+keypad Enter", {XKB_KEY_KP_Enter, "\r", true}, WindowCommand::toggleFullscreen},
        {"PrintScreen", {XKB_KEY_Print, ""}, WindowCommand::savePicture},
        {"Ctrl+PrintScreen", {XKB_KEY_Print, "", false, true}, WindowCommand::savePicture},
        {"Ctrl+Return is a key", {XKB_KEY_Return, "\r", false, true}, WindowCommand::none},
    };
    for (const auto& c : cases) EXPECT_EQ(windowCommandOf(c.pressed), c.expected) << c.name;
}

} // namespace

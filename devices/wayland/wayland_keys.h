#pragma once
// Turning the keys xkbcommon reads off a Wayland keyboard into the program's key texts,
// as the other desktop keyboards give them: one code page 437 byte, or a zero byte
// followed by the PC keyboard's scan code for keys that have no character.
#include <xkbcommon/xkbcommon.h>

#include <optional>
#include <string>

// Controls of the window rather than keys of the program.
enum class WindowCommand { none, toggleFullscreen, savePicture };

// One key pressed: its symbol after the layout and the modifiers, the text it types
// (UTF-8, "" for none), and whether Alt or Ctrl is held (AltGr is neither).
struct PressedKey {
    xkb_keysym_t symbol;
    const char* text = "";
    bool alt = false;
    bool ctrl = false;
};

// Alt+Enter and PrintScreen.
WindowCommand windowCommandOf(const PressedKey& key);

// The program's key for a press; nullopt: the key gives none (a modifier alone, a
// character code page 437 lacks).
std::optional<std::string> programKeyOf(const PressedKey& key);

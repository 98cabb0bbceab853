#pragma once
// Turning SDL keyboard events into the program's key texts: one code page 437 byte, or a
// zero byte followed by the PC keyboard's scan code for keys that have no character.
#include <SDL2/SDL_keyboard.h>

#include <optional>
#include <string>

// A key press that text input does not cover (Esc, Return, cursor and function keys,
// Ctrl and Alt with a letter). nullopt: the key gives nothing, or comes as text.
std::optional<std::string> keyFromKeyDown(SDL_Keycode key, Uint16 modifiers);

// The code page 437 bytes of typed UTF-8 text; characters without one are dropped.
std::string keysFromText(const char* utf8);

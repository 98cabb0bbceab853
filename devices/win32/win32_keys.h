#pragma once
// Turning the window's keyboard messages into the program's key texts: one code page 437
// byte, or a zero byte followed by the PC keyboard's scan code for keys that have no
// character.
#include <optional>
#include <string>

// A WM_KEYDOWN or WM_SYSKEYDOWN of this virtual key: the program's key for keys that bring
// no WM_CHAR (cursor and function keys, Alt with a letter). nullopt: the key gives
// nothing, or its character follows as WM_CHAR.
std::optional<std::string> keyFromVirtualKey(unsigned virtualKey, bool alt, bool ctrl);

// Puts the UTF-16 units of WM_CHAR back together into characters, as code page 437 bytes.
class CharacterReader {
  public:
    // The key this unit completes, nullopt for the first half of a pair or a character
    // code page 437 lacks.
    std::optional<std::string> read(char16_t unit);

  private:
    char16_t highSurrogate_ = 0;
};

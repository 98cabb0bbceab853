#pragma once
// Turning SDL keyboard events into the program's key texts: one code page 437 byte, or a
// zero byte followed by the PC keyboard's scan code for keys that have no character.
#include "devices/common/typed_keys.h"
#include "display/key_codes.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_keyboard.h>

#include <cstddef>
#include <optional>
#include <string>

// A key press that text input does not cover (Esc, Return, cursor and function keys,
// Ctrl and Alt with a letter). nullopt: the key gives nothing, or comes as text.
std::optional<std::string> keyFromKeyDown(SDL_Keycode key, Uint16 modifiers);


// Turns the keyboard's events, in the order SDL delivers them, into the keys waiting
// for the program, in a type-ahead queue of kTypeAheadLimit keys.
class KeyboardReader {
  public:
    // Controls of the window rather than keys of the program: Alt+Enter, PrintScreen.
    enum class Command { none, toggleFullscreen, savePicture };

    // Takes in one event; anything but a keyboard event passes through unused.
    Command read(const SDL_Event& event);
    // Called once the events at hand are all read: settles a key left open by read().
    void settle();

    bool empty() const { return keys_.empty(); }
    // The oldest waiting key, "" when none is waiting.
    std::string take() { return keys_.take(); }

  private:
    void queue(std::string key);

    // Alt or Ctrl with a letter: its key, and the letter, held until we know whether
    // text input follows with that same letter (then it is dropped) or another
    // character (AltGr typed it, and the character is the key).
    struct HeldKey {
        std::string key;
        char letter;
    };
    std::optional<HeldKey> held_;
    TypeAhead keys_;
};

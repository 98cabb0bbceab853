/*
 * Turns SDL key and text events into the program's keys, deciding which of the two speaks for a
 * press. Presses with a key of their own are queued at once, except a letter with Alt or Ctrl,
 * which waits in held_ because a text event may follow for the same press. The next event, or
 * settle() at the end of a batch, decides it, so keys keep the order they were typed in.
 */
#include "devices/sdl/key_translation.h"

#include "display/key_codes.h"

namespace {

bool isLetter(SDL_Keycode key) {
    return key >= SDLK_a && key <= SDLK_z;
}

// AltGr is reported as a mode switch on some layouts; it types characters, it is no Alt.
bool withAlt(Uint16 modifiers) {
    return (modifiers & KMOD_ALT) && !(modifiers & KMOD_MODE);
}

// The keypad's cursor keys while Num Lock is off; with it on, they type digits as text.
std::optional<int> keypadScanCode(SDL_Keycode key) {
    switch (key) {
    case SDLK_KP_7:
        return 71;
    case SDLK_KP_8:
        return 72;
    case SDLK_KP_9:
        return 73;
    case SDLK_KP_4:
        return 75;
    case SDLK_KP_6:
        return 77;
    case SDLK_KP_1:
        return 79;
    case SDLK_KP_2:
        return 80;
    case SDLK_KP_3:
        return 81;
    case SDLK_KP_0:
        return 82;
    case SDLK_KP_PERIOD:
        return 83;
    // Keypad 5 has no case, so with Num Lock off it gives no key.
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> keyFromKeyDown(SDL_Keycode key, Uint16 modifiers) {
    // Alt is tested before Ctrl, so a letter with both gives its scan code.
    if (isLetter(key) && withAlt(modifiers)) return scanCodeKey(scan_code::kLetters[key - SDLK_a]);
    // Ctrl+C gives 99 - 97 + 1 = 3.
    if (isLetter(key) && (modifiers & KMOD_CTRL)) return std::string(1, char(key - SDLK_a + 1));
    if (key >= SDLK_F1 && key <= SDLK_F10) return scanCodeKey(scan_code::kF1 + (key - SDLK_F1));
    if (!(modifiers & KMOD_NUM))
        if (auto code = keypadScanCode(key)) return scanCodeKey(*code);
    switch (key) {
    case SDLK_ESCAPE:
        return std::string(1, '\x1b');
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return std::string(1, '\r');
    case SDLK_BACKSPACE:
        return std::string(1, '\b');
    case SDLK_TAB:
        return std::string(1, '\t');
    case SDLK_F11:
        return scanCodeKey(scan_code::kF11);
    case SDLK_F12:
        return scanCodeKey(scan_code::kF12);
    case SDLK_HOME:
        return scanCodeKey(scan_code::kHome);
    case SDLK_UP:
        return scanCodeKey(scan_code::kUp);
    case SDLK_PAGEUP:
        return scanCodeKey(scan_code::kPageUp);
    case SDLK_LEFT:
        return scanCodeKey(scan_code::kLeft);
    case SDLK_RIGHT:
        return scanCodeKey(scan_code::kRight);
    case SDLK_END:
        return scanCodeKey(scan_code::kEnd);
    case SDLK_DOWN:
        return scanCodeKey(scan_code::kDown);
    case SDLK_PAGEDOWN:
        return scanCodeKey(scan_code::kPageDown);
    case SDLK_INSERT:
        return scanCodeKey(scan_code::kInsert);
    case SDLK_DELETE:
        return scanCodeKey(scan_code::kDelete);
    // Plain letters and digits end here and come as text events instead, so they are not queued
    // twice.
    default:
        return std::nullopt;
    }
}

KeyboardReader::Command KeyboardReader::read(const SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) {
        std::string text = keysFromText(event.text.text);
        // The held letter coming back as text, q or Q after Alt+Q, is the same press, so only the
        // held key is queued. Other text, such as @ from AltGr+Q, replaces it.
        if (held_) {
            char upper = static_cast<char>(held_->letter - 'a' + 'A');
            bool sameLetter = text.size() == 1 && (text[0] == held_->letter || text[0] == upper);
            std::string heldKey = std::move(held_->key);
            held_.reset();
            if (sameLetter) {
                queue(std::move(heldKey));
                return Command::none;
            }
        }
        for (char byte : text) queue(std::string(1, byte));
        return Command::none;
    }
    // Any event but text shows that none came for the held letter, so its key goes in before this
    // event's.
    settle();
    if (event.type != SDL_KEYDOWN) return Command::none;
    const SDL_Keysym& keysym = event.key.keysym;
    bool enter = keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER;
    // Auto-repeat is swallowed, so holding the keys down toggles once.
    if (enter && withAlt(keysym.mod))
        return event.key.repeat ? Command::none : Command::toggleFullscreen;
    if (keysym.sym == SDLK_PRINTSCREEN)
        return event.key.repeat ? Command::none : Command::savePicture;
    auto key = keyFromKeyDown(keysym.sym, keysym.mod);
    if (!key) return Command::none;
    if (isLetter(keysym.sym) && (keysym.mod & (KMOD_ALT | KMOD_CTRL)))
        held_ = HeldKey{*key, static_cast<char>(keysym.sym)};
    else
        queue(*key);
    return Command::none;
}

// Does nothing when no key is held; without this call after a batch, a held key would wait for the
// next event.
void KeyboardReader::settle() {
    if (held_) queue(held_->key);
    held_.reset();
}

void KeyboardReader::queue(std::string key) {
    keys_.queue(std::move(key));
}

/*
 * Checks the way from SDL events to the keys a PC program reads, in three layers. keyFromKeyDown()
 * turns a press with its modifiers into a key or nothing, keysFromText() turns typed UTF-8 into
 * code page 437 bytes, and KeyboardReader joins the two: it takes events in order, settles whether
 * the press or its text counts, and queues the result. Each layer has a table of named cases, and
 * the queue's limit and the commands read() returns have tests of their own. Keys are strings of
 * one byte, or of two with a leading null.
 */
#include "devices/sdl/key_translation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Builds a two-byte key: a null, then the scan code, so F1 is 0 followed by 59. The braces list
// the characters one by one, since a string made from a plain C literal would stop at the null.
// The cast is needed for codes above 127, such as F12's 134.
std::string extended(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

struct KeyCase {
    // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
    // digits or underscores.
    const char* name;
    SDL_Keycode key;
    Uint16 modifiers;
    // No value means the press itself gives no key: either the character follows as a text event
    // or the key types nothing.
    std::optional<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in KeyCase's namespace;
// without it a failure would print the case as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyFromKeyDown : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyFromKeyDown, GivesThePcKeyboardsKey) {
    EXPECT_EQ(keyFromKeyDown(GetParam().key, GetParam().modifiers), GetParam().expected);
}

// Ctrl with a letter gives its place in the alphabet: A is 1, and Z, here with Shift held too, is
// 26, or 0x1a. The keypad's 7 is Home without Num Lock but nothing with it, as the digit then
// comes as text. Right Alt with Q gives Alt+Q, while the same press with KMOD_MODE set gives
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyFromKeyDown,
    ::testing::Values(KeyCase{"Escape", SDLK_ESCAPE, KMOD_NONE, "\x1b"},
                      KeyCase{"Return", SDLK_RETURN, KMOD_NONE, "\r"},
                      KeyCase{"KeypadEnter", SDLK_KP_ENTER, KMOD_NUM, "\r"},
                      KeyCase{"Backspace", SDLK_BACKSPACE, KMOD_NONE, "\b"},
                      KeyCase{"Tab", SDLK_TAB, KMOD_NONE, "\t"},
                      KeyCase{"CtrlA", SDLK_a, KMOD_LCTRL, "\x01"},
                      KeyCase{"CtrlShiftZ", SDLK_z, KMOD_RCTRL | KMOD_LSHIFT, "\x1a"},
                      KeyCase{"F1", SDLK_F1, KMOD_NONE, extended(59)},
                      KeyCase{"F10", SDLK_F10, KMOD_NONE, extended(68)},
                      KeyCase{"F11", SDLK_F11, KMOD_NONE, extended(133)},
                      KeyCase{"F12", SDLK_F12, KMOD_NONE, extended(134)},
                      KeyCase{"Home", SDLK_HOME, KMOD_NONE, extended(71)},
                      KeyCase{"Up", SDLK_UP, KMOD_NONE, extended(72)},
                      KeyCase{"PageUp", SDLK_PAGEUP, KMOD_NONE, extended(73)},
                      KeyCase{"Left", SDLK_LEFT, KMOD_NONE, extended(75)},
                      KeyCase{"Right", SDLK_RIGHT, KMOD_NONE, extended(77)},
                      KeyCase{"End", SDLK_END, KMOD_NONE, extended(79)},
                      KeyCase{"Down", SDLK_DOWN, KMOD_NONE, extended(80)},
                      KeyCase{"PageDown", SDLK_PAGEDOWN, KMOD_NONE, extended(81)},
                      KeyCase{"Insert", SDLK_INSERT, KMOD_NONE, extended(82)},
                      KeyCase{"Delete", SDLK_DELETE, KMOD_NONE, extended(83)},
                      KeyCase{"AltA", SDLK_a, KMOD_LALT, extended(30)},
                      KeyCase{"AltQ", SDLK_q, KMOD_RALT, extended(16)},
                      KeyCase{"AltM", SDLK_m, KMOD_LALT | KMOD_LSHIFT, extended(50)},
                      KeyCase{"AltZ", SDLK_z, KMOD_LALT, extended(44)},
                      // With Num Lock off the keypad is a second set of cursor keys.
                      KeyCase{"KeypadHome", SDLK_KP_7, KMOD_NONE, extended(71)},
                      KeyCase{"KeypadDown", SDLK_KP_2, KMOD_NONE, extended(80)},
                      KeyCase{"KeypadDelete", SDLK_KP_PERIOD, KMOD_NONE, extended(83)},
                      // Keys that come as text, or give nothing at all.
                      KeyCase{"KeypadDigit", SDLK_KP_7, KMOD_NUM, std::nullopt},
                      KeyCase{"PlainLetter", SDLK_a, KMOD_NONE, std::nullopt},
                      KeyCase{"ShiftLetter", SDLK_a, KMOD_LSHIFT, std::nullopt},
                      KeyCase{"Space", SDLK_SPACE, KMOD_NONE, std::nullopt},
                      KeyCase{"AltGrLetter", SDLK_q, KMOD_MODE | KMOD_RALT, std::nullopt},
                      KeyCase{"Shift", SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
                      KeyCase{"Ctrl", SDLK_RCTRL, KMOD_RCTRL, std::nullopt},
                      KeyCase{"Alt", SDLK_LALT, KMOD_LALT, std::nullopt},
                      KeyCase{"CapsLock", SDLK_CAPSLOCK, KMOD_NONE, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    const char* utf8;
    std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class KeysFromText : public ::testing::TestWithParam<TextCase> {};

TEST_P(KeysFromText, GivesCodePage437Bytes) {
    EXPECT_EQ(keysFromText(GetParam().utf8), GetParam().expected);
}

// Characters without a code page 437 byte vanish whole: the euro sign's three bytes leave nothing
// between a and b. In broken UTF-8 only the bad bytes go, so a lone 0xC2 before an a still yields
// the a. Some literals are split in two because a hex escape runs on through any hex digit after
// it, and would swallow the a or b.
INSTANTIATE_TEST_SUITE_P(
    Texts, KeysFromText,
    ::testing::Values(TextCase{"Ascii", "a Z~", "a Z~"}, TextCase{"Pound", "\xC2\xA3", "\x9C"},
                      TextCase{"AccentsAndGreek", "\xC3\xA9\xC3\x9F\xCF\x80", "\x82\xE1\xE3"},
                      TextCase{"BoxDrawing", "\xE2\x95\x94", "\xC9"},
                      TextCase{"NoCp437Byte",
                               "a\xE2\x82\xAC"
                               "b",
                               "ab"}, // the euro sign
                      TextCase{"FourByteDropped", "\xF0\x9F\x98\x80!", "!"},
                      TextCase{"TruncatedSequence",
                               "\xC2"
                               "a",
                               "a"},
                      TextCase{"StrayContinuation",
                               "\x80\xBF"
                               "a",
                               "a"},
                      TextCase{"InvalidLeadByte",
                               "\xFF"
                               "a",
                               "a"},
                      TextCase{"CutAtTheEnd", "a\xE2\x95", "a"}, TextCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Events as SDL delivers them for one press: the key, then any text it typed.
SDL_Event keyDown(SDL_Keycode key, Uint16 modifiers = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    event.key.repeat = repeat;
    return event;
}

// snprintf cuts the text to SDL's fixed array and ends it with a null. The event holds its own
// copy, so the caller's string may be a temporary.
SDL_Event text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
    return event;
}

SDL_Event windowShown() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SHOWN;
    return event;
}

// Feeds the events in order, then empties the queue, oldest key first. settle() comes after the
// last event and before the first take(), so that a final press without text, such as Alt+X alone,
// is counted. The commands read() returns are ignored here.
std::vector<std::string> readAll(KeyboardReader& reader, const std::vector<SDL_Event>& events) {
    for (const SDL_Event& event : events) reader.read(event);
    reader.settle();
    std::vector<std::string> keys;
    while (!reader.empty()) keys.push_back(reader.take());
    return keys;
}

struct EventsCase {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<std::string> keys;
};

void PrintTo(const EventsCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyboardReaderEvents : public ::testing::TestWithParam<EventsCase> {};

TEST_P(KeyboardReaderEvents, QueueTheKeysTheUserMeant) {
    KeyboardReader reader;
    EXPECT_EQ(readAll(reader, GetParam().events), GetParam().keys);
}

// Text after Alt with a letter is judged by what it says: Alt+A followed by a or A leaves only
// Alt+A, but right Alt+Q followed by @ leaves only the @. A window event in between parts the
// press from later text, so Alt+X and then b give two keys. Alt+Enter and Print Screen are
// commands and leave nothing in the queue.
INSTANTIATE_TEST_SUITE_P(
    Presses, KeyboardReaderEvents,
    ::testing::Values(
        EventsCase{"LetterComesAsText", {keyDown(SDLK_a), text("a")}, {"a"}},
        EventsCase{"PoundSign", {keyDown(SDLK_3, KMOD_LSHIFT), text("\xC2\xA3")}, {"\x9C"}},
        EventsCase{"CharacterWithoutCp437ByteDropped", {text("\xE2\x82\xAC")}, {}},
        // X11 types the letter as text even with Alt held: the key is Alt+A alone.
        EventsCase{
            "AltLetterDropsItsText", {keyDown(SDLK_a, KMOD_LALT), text("a")}, {extended(30)}},
        EventsCase{"AltShiftLetterDropsItsText",
                   {keyDown(SDLK_a, KMOD_LALT | KMOD_LSHIFT), text("A")},
                   {extended(30)}},
        EventsCase{"AltLetterWithoutText", {keyDown(SDLK_x, KMOD_LALT)}, {extended(45)}},
        EventsCase{"AltLetterThenAnotherEvent",
                   {keyDown(SDLK_x, KMOD_LALT), windowShown(), text("b")},
                   {extended(45), "b"}},
        EventsCase{"CtrlLetterDropsItsText", {keyDown(SDLK_c, KMOD_LCTRL), text("c")}, {"\x03"}},
        // AltGr typing '@' on a German layout: the character is what was meant.
        EventsCase{"RightAltTypingACharacter", {keyDown(SDLK_q, KMOD_RALT), text("@")}, {"@"}},
        EventsCase{"ShiftAloneGivesNothing", {keyDown(SDLK_LSHIFT, KMOD_LSHIFT)}, {}},
        EventsCase{"CursorKey", {keyDown(SDLK_HOME)}, {extended(71)}},
        EventsCase{"RepeatGivesRepeatedKeys",
                   {keyDown(SDLK_x), text("x"), keyDown(SDLK_x, KMOD_NONE, true), text("x"),
                    keyDown(SDLK_DOWN), keyDown(SDLK_DOWN, KMOD_NONE, true)},
                   {"x", "x", extended(80), extended(80)}},
        EventsCase{"AltEnterIsNoKey",
                   {keyDown(SDLK_RETURN, KMOD_LALT), keyDown(SDLK_KP_ENTER, KMOD_RALT)},
                   {}},
        EventsCase{"PrintScreenIsNoKey",
                   {keyDown(SDLK_x), text("x"), keyDown(SDLK_PRINTSCREEN),
                    keyDown(SDLK_PRINTSCREEN, KMOD_LSHIFT), keyDown(SDLK_PRINTSCREEN, KMOD_LALT),
                    keyDown(SDLK_y), text("y")},
                   {"x", "y"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyboardReader, AltEnterTogglesFullscreenOncePerPress) {
    KeyboardReader reader;
    using Command = KeyboardReader::Command;
    EXPECT_EQ(reader.read(keyDown(SDLK_RETURN, KMOD_LALT)), Command::toggleFullscreen);
    // A repeat sent while the keys are held must give no command, or the window would flip in and
    // out of fullscreen.
    EXPECT_EQ(reader.read(keyDown(SDLK_RETURN, KMOD_LALT, true)), Command::none);
    EXPECT_EQ(reader.read(keyDown(SDLK_KP_ENTER, KMOD_RALT)), Command::toggleFullscreen);
    EXPECT_EQ(reader.read(keyDown(SDLK_RETURN)), Command::none);
    EXPECT_EQ(reader.take(), "\r");
}

TEST(KeyboardReader, PrintScreenSavesThePictureOncePerPress) {
    KeyboardReader reader;
    using Command = KeyboardReader::Command;
    EXPECT_EQ(reader.read(keyDown(SDLK_PRINTSCREEN)), Command::savePicture);
    EXPECT_EQ(reader.read(keyDown(SDLK_PRINTSCREEN, KMOD_NONE, true)), Command::none);
    EXPECT_EQ(reader.read(keyDown(SDLK_PRINTSCREEN, KMOD_LCTRL)), Command::savePicture);
    EXPECT_TRUE(reader.empty());
}

// The queue keeps the oldest keys: a to o are fifteen, so p to z and then F1 find no room.
TEST(KeyboardReader, HoldsFifteenKeysAndDropsTheRest) {
    KeyboardReader reader;
    for (char c = 'a'; c <= 'z'; ++c) reader.read(text(std::string(1, c).c_str()));
    reader.read(keyDown(SDLK_F1)); // a two-byte key is dropped the same way
    std::string taken;
    // take() on an empty queue returns an empty string, which ends the loop.
    for (std::string key; !(key = reader.take()).empty();) taken += key;
    EXPECT_EQ(taken, "abcdefghijklmno");
    EXPECT_TRUE(reader.empty());
}

// Fifteen Escapes less the one taken leave room for Up alone, giving fourteen Escapes and then Up.
// That is sixteen bytes in fifteen keys, so the limit counts keys and not bytes.
TEST(KeyboardReader, MakesRoomAsKeysAreTaken) {
    KeyboardReader reader;
    for (int i = 0; i < 15; ++i) reader.read(keyDown(SDLK_ESCAPE));
    EXPECT_EQ(reader.take(), "\x1b");
    reader.read(keyDown(SDLK_UP));
    reader.read(keyDown(SDLK_DOWN)); // full again: dropped
    std::vector<std::string> keys;
    while (!reader.empty()) keys.push_back(reader.take());
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys.back(), extended(72));
}

TEST(KeyboardReader, TextOfSeveralCharactersGivesSeveralKeys) {
    KeyboardReader reader;
    EXPECT_EQ(readAll(reader, {text("\xC2\xA3"
                                    "5")}),
              (std::vector<std::string>{"\x9C", "5"}));
}

} // namespace

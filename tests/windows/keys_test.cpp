// The Windows device's keys, checked under wine (there is no GoogleTest for mingw here):
// each case is a key message and the key text the program must get from it.
#include "devices/win32/win32_keys.h"
#include "display/key_codes.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// Raised by expect and read once at the end of main, where it decides the exit status.
int failures = 0;

// Writes the key as decimal byte values, since keys can hold zero bytes and control characters
// that would not show in a terminal. The bytes are taken as unsigned, so "\x82" reads 130 and not
// a negative number.
std::string shown(const std::optional<std::string>& key) {
    if (!key) return "nothing";
    std::string out;
    for (unsigned char byte : *key) out += std::to_string(byte) + " ";
    return out;
}

// A mismatch is counted and printed but does not stop the run, so one run reports every wrong
// case. No key and an empty key are different answers here.
void expect(const char* what, const std::optional<std::string>& got, const std::optional<std::string>& want) {
    if (got == want) return;
    std::fprintf(stderr, "FAIL: %s gives %s, not %s\n", what, shown(got).c_str(), shown(want).c_str());
    ++failures;
}

// Feeds all units to one reader, because the two halves of a surrogate pair arrive one at a time
// and the second means something only after the first. Only the answer to the last unit is
// returned: for 0xD83D followed by 'b' that is "b", whatever the first unit gave.
std::optional<std::string> typed(std::vector<char16_t> units) {
    CharacterReader reader;
    std::optional<std::string> last;
    for (char16_t unit : units) last = reader.read(unit);
    return last;
}

} // namespace

int main() {
    struct KeyDown {
        const char* what;
        unsigned virtualKey;
        // Both are set for AltGr, which Windows reports as Ctrl and Alt together.
        bool alt, ctrl;
        std::optional<std::string> want;
    };
    // The codes are written as plain numbers, so a wrong constant in the code under test cannot
    // also change what is expected. F11 and F12 are 133 and 134 and do not follow on from F10's
    // 68.
    const KeyDown keyDowns[] = {
        {"F1", VK_F1, false, false, scanCodeKey(59)},
        {"F10 (a system key to Windows)", VK_F10, false, false, scanCodeKey(68)},
        {"F11", VK_F11, false, false, scanCodeKey(133)},
        {"F12", VK_F12, false, false, scanCodeKey(134)},
        {"Home", VK_HOME, false, false, scanCodeKey(71)},
        {"Up", VK_UP, false, false, scanCodeKey(72)},
        {"Page Up", VK_PRIOR, false, false, scanCodeKey(73)},
        {"Left", VK_LEFT, false, false, scanCodeKey(75)},
        {"Right", VK_RIGHT, false, false, scanCodeKey(77)},
        {"End", VK_END, false, false, scanCodeKey(79)},
        {"Down", VK_DOWN, false, false, scanCodeKey(80)},
        {"Page Down", VK_NEXT, false, false, scanCodeKey(81)},
        {"Insert", VK_INSERT, false, false, scanCodeKey(82)},
        {"Delete", VK_DELETE, false, false, scanCodeKey(83)},
        {"Alt+A", 'A', true, false, scanCodeKey(30)},
        {"Alt+Z", 'Z', true, false, scanCodeKey(44)},
        {"Alt+Q", 'Q', true, false, scanCodeKey(16)},
        // These come as characters, or not at all.
        {"AltGr+Q (Ctrl+Alt)", 'Q', true, true, std::nullopt},
        {"A", 'A', false, false, std::nullopt},
        {"Esc", VK_ESCAPE, false, false, std::nullopt},
        {"Return", VK_RETURN, false, false, std::nullopt},
        {"Shift", VK_SHIFT, false, false, std::nullopt},
    };
    // A key that also arrives as a character must give nothing here, or the program would get it
    // twice.
    for (const KeyDown& k : keyDowns) expect(k.what, keyFromVirtualKey(k.virtualKey, k.alt, k.ctrl), k.want);

    struct Typed {
        const char* what;
        std::vector<char16_t> units;
        std::optional<std::string> want;
    };
    // Ctrl+Return arrives as a line feed and must give the same key as Return. 0xD83D and 0xDE00
    // together are the single character U+1F600, so neither half may give a key of its own.
    const Typed characters[] = {
        {"a", {u'a'}, "a"},
        {"Esc", {0x1B}, "\x1b"},
        {"Return", {u'\r'}, "\r"},
        {"Ctrl+Return", {u'\n'}, "\r"},
        {"Backspace", {0x08}, "\b"},
        {"Tab", {u'\t'}, "\t"},
        {"Ctrl+C", {0x03}, "\x03"},
        {"e acute", {0x00E9}, "\x82"},
        {"pound sign", {0x00A3}, "\x9c"},
        {"a character code page 437 lacks", {0x20AC}, std::nullopt},
        {"the first half of a pair", {0xD83D}, std::nullopt},
        {"a pair beyond code page 437", {0xD83D, 0xDE00}, std::nullopt},
        {"a second half alone", {0xDE00}, std::nullopt},
        {"a broken pair, then a letter", {0xD83D, u'b'}, "b"},
    };
    for (const Typed& t : characters) expect(t.what, typed(t.units), t.want);

    if (failures == 0) std::puts("every key as the program expects");
    // Any number of failures gives status 1, and the count itself is not passed on.
    return failures == 0 ? 0 : 1;
}

/*
 * Picks the mode from the letter of the first argument and, for a preview, takes the window number
 * from after the colon or from the next argument; whatever does not fit becomes the default
 * request, the settings.
 */
#include "devices/win32/screensaver_arguments.h"

#include <charconv>

namespace {

// The window handle Windows passes in decimal; 0 if there is none or it is not a number.
std::uintptr_t windowNumber(std::string_view text) {
    std::uintptr_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc{} && end == text.data() + text.size() ? number : 0;
}

} // namespace

ScreensaverRequest parseScreensaverArguments(std::span<const std::string_view> arguments) {
    if (arguments.empty()) return {};
    std::string_view first = arguments[0];
    if (first.size() < 2 || (first[0] != '/' && first[0] != '-')) return {};
    char letter = char(first[1] | 0x20); // lower case
    std::string_view rest = first.substr(2);
    if (!rest.empty() && rest[0] != ':') return {};
    if (!rest.empty()) rest.remove_prefix(1);
    if (letter == 's') return {ScreensaverRequest::Mode::fullScreen};
    if (letter == 'p') {
        if (rest.empty() && arguments.size() > 1) rest = arguments[1];
        // Zero counts as no window, and windowNumber also gives it for "12x" or a number too
        // large, so those previews fall through to the settings.
        if (std::uintptr_t window = windowNumber(rest))
            return {ScreensaverRequest::Mode::preview, window};
    }
    return {};
}

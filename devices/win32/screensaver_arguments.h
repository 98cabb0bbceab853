#pragma once
// What Windows asks of a screensaver (cheque12.scr) on its command line:
//   /s          run full screen, until a key or the mouse ends it
//   /p HWND     draw inside that window, the preview in the screensaver settings
//   /c[:HWND]   show its settings (also with no argument at all, as Windows expects)
// Letters in either case, "-" for "/", and ":" for the space are all accepted.
#include <cstdint>
#include <span>
#include <string_view>

struct ScreensaverRequest {
    enum class Mode { fullScreen, preview, settings };
    Mode mode = Mode::settings;
    std::uintptr_t window = 0; // for preview: the window to draw in
};

// The arguments after the program's name; anything it cannot read asks for the settings.
ScreensaverRequest parseScreensaverArguments(std::span<const std::string_view> arguments);

// cheque12.scr, the Windows screensaver: the program's cheques and patterns, one after
// another, until a key or the mouse ends it.
#include "devices/win32/screensaver_arguments.h"
#include "devices/win32/win32_device.h"

#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    ScreensaverRequest request = parseScreensaverArguments(arguments);
    Win32Options options;
    switch (request.mode) {
    case ScreensaverRequest::Mode::settings:
        MessageBoxW(nullptr,
                    L"cheque12 draws a cheque's Vireth pattern, then the next cheque's.\n\n"
                    L"It has no settings.",
                    L"cheque12", MB_OK | MB_ICONINFORMATION);
        return 0;
    case ScreensaverRequest::Mode::fullScreen:
        options.role = Win32Options::Role::screensaver;
        break;
    case ScreensaverRequest::Mode::preview:
        options.role = Win32Options::Role::preview;
        options.previewParent = reinterpret_cast<HWND>(request.window);
        break;
    }
    // Silent, each finished pattern held a while: the exhibition mode's Return.
    options.desktop.mute = true;
    options.desktop.autoSeconds = kScreensaverHoldSeconds;
    return runOnWindows(options);
}

#pragma once
// The Linux desktop's command line: the common options, and those of its own: SDL's
// renderer, the Wayland device, and the screensaver's X window (--root, --window-id, XSCREENSAVER_WINDOW)
// with the installing of it in XScreenSaver's list.
#include "app/command_line.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Where the picture goes: a window of the program's own, or, as a screensaver, a window
// someone else made (XScreenSaver's, or the root window).
enum class DrawingTarget { ownWindow, rootWindow, givenWindow };

struct LinuxDesktopOptions {
    bool useRenderer = false; // present through SDL's renderer (GPU) rather than the window surface
    bool useWayland = false;  // the Wayland device, not SDL (also SDL_VIDEODRIVER=wayland)
    DrawingTarget target = DrawingTarget::ownWindow;
    std::uint32_t windowId = 0; // the X window, for DrawingTarget::givenWindow

    bool isScreensaver() const { return target != DrawingTarget::ownWindow; }
};

struct DesktopCommandLine {
    CommandLine command; // Action::hostAction: --install-screensaver
    LinuxDesktopOptions linuxOptions;
};

// The arguments after the program's name, and the XScreenSaver's window the environment
// names (XSCREENSAVER_WINDOW), if it names one.
DesktopCommandLine parseDesktopCommandLine(std::span<const std::string_view> arguments,
                                           std::optional<std::string_view> screensaverWindow = {});

// The seconds a screensaver waits unless told.
inline constexpr int kScreensaverAutoSeconds = 5;

// The desktop's usage, as --help shows it and after a mistake.
extern const HostUsage kDesktopUsage;

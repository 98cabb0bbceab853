// cheque12 on the Linux desktop: makes up cheques and draws each one's Vireth pattern over
// it, in a window of its own through SDL or on a Wayland compositor through a device of its
// own, or, as a screensaver, in someone else's through Xlib. Each way the one frame loop
// drives the program.
#include "app/program.h"
#include "devices/common/frame_loop.h"
#include "devices/desktop_command_line.h"
#include "devices/posix/signals.h"
#include "devices/posix/terminal.h"
#include "devices/sdl/sdl_device.h"
#include "devices/wayland/wayland_device.h"
#include "devices/x11/xscreensaver_list.h"
#ifdef CHEQUE12_WITH_X11
#include "devices/x11/x11_device.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

template <class Host> ProgramEnded runOn(Host& host, const CommandLine& command) {
    Program program(host, command.replay);
    return runFrameLoop(program, host, realPaceClock(), command.options.autoSeconds);
}

// The Wayland device when asked for, by --wayland or SDL's own SDL_VIDEODRIVER=wayland;
// SDL's renderer is SDL's, and a screensaver draws in an X window.
bool wantsWayland(const LinuxDesktopOptions& options) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (options.isScreensaver() || options.useRenderer) return false;
    return (options.useWayland || (driver && std::string_view(driver) == "wayland"));
}

ProgramEnded run(const DesktopCommandLine& desktop) {
    const CommandLine& command = desktop.command;
    if (wantsWayland(desktop.linuxOptions)) {
        WaylandDevice device(command.options);
        if (device.connect()) return runOn(device, command);
        // A compositor it cannot use: X, as SDL would choose without being told.
        if (command.options.verbose)
            std::fprintf(stderr, "cheque12: %s; trying X instead\n", device.whyNot().c_str());
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    if (!desktop.linuxOptions.isScreensaver()) {
        SdlDevice device(command.options, desktop.linuxOptions.useRenderer);
        return runOn(device, command);
    }
#ifdef CHEQUE12_WITH_X11
    X11Device device(command.options, desktop.linuxOptions);
    return runOn(device, command);
#else
    std::fputs("cheque12: this build cannot draw into an X window\n", stderr);
    return {1};
#endif
}

std::optional<std::string_view> screensaverWindow() {
    const char* id = std::getenv("XSCREENSAVER_WINDOW"); // set by XScreenSaver for its hacks
    if (!id) return std::nullopt;
    return id;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    DesktopCommandLine desktop = parseDesktopCommandLine(arguments, screensaverWindow());
    if (desktop.command.action == CommandLine::Action::hostAction) return installScreensaver(homeFolder());
    if (auto status = answerWithoutRunning(desktop.command, kDesktopUsage, startedWithoutStandardOutput()))
        return *status;
    try {
        return exitStatusFor(run(desktop)); // the device has given the display back by now
    } catch (const ProgramEnded& ended) { // a window or a display gone from under it
        return exitStatusFor(ended);
    }
}

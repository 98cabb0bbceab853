// cheque12 on the desktop: makes up cheques and draws each one's Vireth pattern over it.
#include "app/command_line.h"
#include "app/program.h"
#include "devices/posix/signals.h"
#include "devices/posix/terminal.h"
#include "devices/sdl/desktop.h"
#include "devices/x11/xscreensaver_list.h"
#ifdef CHEQUE12_WITH_X11
#include "devices/x11/x11_device.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A window of its own through SDL, or, as a screensaver, someone else's through Xlib.
std::unique_ptr<Device> makeDevice(const DesktopOptions& options) {
    if (!options.isScreensaver()) return makeDesktopDevice(options);
#ifdef CHEQUE12_WITH_X11
    return makeScreensaverDevice(options);
#else
    std::fputs("cheque12: this build cannot draw into an X window\n", stderr);
    throw ProgramEnded{1};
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
    CommandLine command = parseCommandLine(arguments, screensaverWindow());
    if (command.action == CommandLine::Action::installScreensaver) return installScreensaver(homeFolder());
    if (auto status = answerWithoutRunning(command, startedWithoutStandardOutput())) return *status;
    try {
        auto device = makeDevice(command.options);
        runProgram(*device, command.replay);
    } catch (const ProgramEnded& ended) {
        return exitStatusFor(ended); // the device has given the display back by now
    }
}

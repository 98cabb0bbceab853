// cheque12 on the Linux desktop: makes up cheques and draws each one's Vireth pattern over
// it, in a window of its own through SDL or, as a screensaver, in someone else's through
// Xlib. Either way the one frame loop drives the program.
#include "app/command_line.h"
#include "app/program.h"
#include "devices/common/frame_loop.h"
#include "devices/posix/signals.h"
#include "devices/posix/terminal.h"
#include "devices/sdl/sdl_device.h"
#include "devices/x11/xscreensaver_list.h"
#ifdef CHEQUE12_WITH_X11
#include "devices/x11/x11_device.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

template <class Host> ProgramEnded runOn(Host& host, const CommandLine& command) {
    Program program(host, command.replay);
    return runFrameLoop(program, host, realPaceClock(), command.options.autoSeconds);
}

ProgramEnded run(const CommandLine& command) {
    if (!command.options.isScreensaver()) {
        SdlDevice device(command.options);
        return runOn(device, command);
    }
#ifdef CHEQUE12_WITH_X11
    X11Device device(command.options);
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
    CommandLine command = parseCommandLine(arguments, screensaverWindow());
    if (command.action == CommandLine::Action::installScreensaver) return installScreensaver(homeFolder());
    if (auto status = answerWithoutRunning(command, startedWithoutStandardOutput())) return *status;
    try {
        return exitStatusFor(run(command)); // the device has given the display back by now
    } catch (const ProgramEnded& ended) { // a window or a display gone from under it
        return exitStatusFor(ended);
    }
}

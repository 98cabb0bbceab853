// cheque12 on the desktop: makes up cheques and draws each one's Vireth pattern over it.
#include "app/command_line.h"
#include "app/program.h"
#include "devices/posix/signals.h"
#include "devices/sdl/desktop.h"

#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CommandLine command = parseCommandLine(arguments);
    if (auto status = answerWithoutRunning(command)) return *status;
    try {
        auto device = makeDesktopDevice(command.options);
        runProgram(*device, command.replay);
    } catch (const ProgramEnded& ended) {
        return exitStatusFor(ended); // the device has given the display back by now
    }
}

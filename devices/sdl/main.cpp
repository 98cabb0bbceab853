// cheque12 on the desktop: makes up cheques and draws each one's Vireth pattern over it.
#include "app/command_line.h"
#include "app/program.h"
#include "app/version.h"
#include "devices/posix/signals.h"
#include "devices/sdl/desktop.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CommandLine command = parseCommandLine(arguments);
    switch (command.action) {
    case CommandLine::Action::help:
        std::fputs(kUsage, stdout);
        return finishStandardOutput("cheque12");
    case CommandLine::Action::version:
        std::printf("cheque12 %s\n", kVersion);
        return finishStandardOutput("cheque12");
    case CommandLine::Action::mistake:
        std::fprintf(stderr, "cheque12: %s\n%s", command.mistake.c_str(), kUsage);
        return 2;
    case CommandLine::Action::run:
        break;
    }
    try {
        auto device = makeDesktopDevice(command.options);
        runProgram(*device, command.replay);
    } catch (const ProgramEnded& ended) {
        return exitStatusFor(ended); // the device has given the display back by now
    }
}

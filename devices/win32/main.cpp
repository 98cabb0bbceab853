// cheque12 on Windows: makes up cheques and draws each one's Vireth pattern over it.
#include "app/command_line.h"
#include "devices/win32/win32_device.h"
#include "devices/win32/win32_system.h"

#include <vector>

int main(int argc, char** argv) {
    useParentConsole();
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CommandLine command = parseCommandLine(arguments); // no options but the common ones
    if (auto status = answerWithoutRunning(command)) return *status;
    return runOnWindows({command.options}, command.replay);
}

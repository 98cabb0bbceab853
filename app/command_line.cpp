#include "app/command_line.h"

const char* const kUsage =
    "usage: cheque12 [--fullscreen | --window] [--renderer] [--verbose]\n"
    "       cheque12 --help | --version\n"
    "  Makes up cheques and draws each one's Vireth pattern over it. After a pattern, Esc\n"
    "  ends, Space shows the contact screen and any other key draws a new cheque.\n"
    "  Alt+Enter switches between full screen and a window; PrintScreen saves the picture.\n"
    "\n"
    "  --fullscreen  start full screen (the default)\n"
    "  --window      start in a window\n"
    "  --renderer    show the picture through SDL's renderer (GPU) instead of the window surface\n"
    "  --verbose     say on standard error how the picture is shown\n"
    "  --help        show this and end\n"
    "  --version     show the version and end\n";

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine result;
    for (std::string_view argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            result.action = CommandLine::Action::help;
        } else if (argument == "--version") {
            result.action = CommandLine::Action::version;
        } else if (argument == "--window") {
            result.options.fullscreen = false;
        } else if (argument == "--fullscreen") {
            result.options.fullscreen = true;
        } else if (argument == "--renderer") {
            result.options.useRenderer = true;
        } else if (argument == "--verbose") {
            result.options.verbose = true;
        } else {
            result.action = CommandLine::Action::mistake;
            result.mistake = argument.starts_with("-") ? "unknown option '" : "unexpected argument '";
            result.mistake.append(argument).append("'");
            return result; // the first mistake is the one reported
        }
    }
    return result;
}

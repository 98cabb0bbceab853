#pragma once
// What the user asked for on the command line: run the demonstration (and how to show
// it), or only print the usage or the version.
#include "devices/sdl/desktop.h"

#include <span>
#include <string>
#include <string_view>

struct CommandLine {
    enum class Action { run, help, version, mistake };
    Action action = Action::run;
    DesktopOptions options;
    std::string mistake; // for Action::mistake: one line naming the argument that is wrong
};

// The arguments after the program's name.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

// The usage, for --help on standard output and after a mistake on standard error.
extern const char* const kUsage;

#pragma once
// What the user asked for on the command line: run the demonstration (and how to show
// it), or only print the usage or the version.
#include "app/cheque_reference.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// How the user asked the desktop to show the picture.
struct DesktopOptions {
    bool fullscreen = true; // false: start in a window (Alt+Enter switches either way)
    bool useRenderer = false; // present through SDL's renderer (GPU) rather than the window surface
    bool verbose = false;   // say on stderr how the picture is presented
};

struct CommandLine {
    enum class Action { run, help, version, mistake };
    Action action = Action::run;
    DesktopOptions options;
    std::optional<ChequeReference> replay; // --replay: the run that names this cheque
    std::string mistake; // for Action::mistake: one line naming the argument that is wrong
};

// The arguments after the program's name.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

// The usage, for --help on standard output and after a mistake on standard error.
extern const char* const kUsage;

// Flushes and closes standard output after --help or --version. A write that failed
// (a full disk, a closed pipe) is said on standard error: the status is then 1, not 0.
int finishStandardOutput(const char* program);

// What a desktop main does before any display: prints the usage, the version or the
// mistake, and gives the status to end with; nullopt when the program is to run.
std::optional<int> answerWithoutRunning(const CommandLine& command);

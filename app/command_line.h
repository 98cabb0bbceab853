#pragma once
// What the user asked for on the command line: run the demonstration (and how to show
// it), or only print the usage or the version. The options here are those every host
// has; a host hands the parser a table of its own, with their lines in the usage.
#include "app/cheque_reference.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// How the user asked the desktop to show the picture.
struct DesktopOptions {
    bool fullscreen = true; // false: start in a window (Alt+Enter switches either way)
    bool verbose = false;   // say on stderr how the picture is presented
    // The exhibition mode: a wait for a key that lasts this many seconds goes on as if
    // Return had been pressed. nullopt: the program waits for a key for ever.
    std::optional<int> autoSeconds{};
    bool mute = false; // no beep, and no sound output opened at all
};

struct CommandLine {
    // hostAction: an option of the host's own asked for something other than a run (as
    // installing itself somewhere); the host's main answers it.
    enum class Action { run, help, version, hostAction, mistake };
    Action action = Action::run;
    DesktopOptions options;
    std::optional<ChequeReference> replay; // --replay: the run that names this cheque
    std::string mistake; // for Action::mistake: one line naming the argument that is wrong
    // What the line said outright, for a host's own rules once all is read: the last
    // option about a window of the program's own, and whether --mute or --sound came.
    std::string windowOption;
    bool soundChosen = false;
};

// An option that only some hosts have.
struct HostOption {
    std::string_view name;
    // For an option that takes a value, the mistake when none follows; empty: no value.
    std::string_view missingValue;
    // Takes the option and its value (empty for none); the mistake's line if it is wrong.
    std::function<std::optional<std::string>(CommandLine&, std::string_view value)> take;
};

// The arguments after the program's name, with the options of the host's own.
CommandLine parseCommandLine(std::span<const std::string_view> arguments,
                             std::span<const HostOption> hostOptions = {});

// What a host's usage adds to the common one.
struct HostUsage {
    // The "usage:" lines, which show how the host's options go with the common ones;
    // empty: the common ones alone.
    std::string_view synopsis;
    std::string_view optionLines; // a line or more for each of its options
};

// The usage, for --help.
std::string usageText(const HostUsage& host = {});

// The seconds the exhibition mode takes at most.
inline constexpr int kMostAutoSeconds = 3600;

// A whole number in decimal digits, or also in hex digits after 0x; nullopt for anything else.
std::optional<std::uint32_t> parseWholeNumber(std::string_view text, bool hexAllowed);

// Flushes and closes standard output after --help or --version. A write that failed
// (a full disk, a closed pipe, or no standard output at all: the program was started
// with it closed, and it has been put on /dev/null since) is said on standard error, as
// GNU tools do: the status is then 1, not 0. earlierError: the errno of a flush that
// failed before, which is then the reason given (the stream's error flag keeps no errno).
int finishStandardOutput(const char* program, bool startedWithoutIt = false, int earlierError = 0);

// What a desktop main does before any display: prints the usage, the version or the
// mistake, and gives the status to end with; nullopt when the program is to run, or
// for the host's own action, which its main answers before.
std::optional<int> answerWithoutRunning(const CommandLine& command, const HostUsage& usage = {},
                                        bool startedWithoutStandardOutput = false);

#pragma once
// What the user asked for on the command line: run the demonstration (and how to show
// it), or only print the usage or the version.
#include "app/cheque_reference.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Where the picture goes: a window of the program's own, or, as a screensaver, a window
// someone else made (XScreenSaver's, or the root window).
enum class DrawingTarget { ownWindow, rootWindow, givenWindow };

// How the user asked the desktop to show the picture.
struct DesktopOptions {
    bool fullscreen = true; // false: start in a window (Alt+Enter switches either way)
    bool useRenderer = false; // present through SDL's renderer (GPU) rather than the window surface
    bool useWayland = false;  // the Wayland device, not SDL (also SDL_VIDEODRIVER=wayland)
    bool verbose = false;   // say on stderr how the picture is presented
    // The exhibition mode: a wait for a key that lasts this many seconds goes on as if
    // Return had been pressed. nullopt: the program waits for a key for ever.
    std::optional<int> autoSeconds{};
    bool mute = false; // no beep, and no sound output opened at all
    DrawingTarget target = DrawingTarget::ownWindow;
    std::uint32_t windowId = 0; // the X window, for DrawingTarget::givenWindow

    bool isScreensaver() const { return target != DrawingTarget::ownWindow; }
};

struct CommandLine {
    enum class Action { run, help, version, installScreensaver, mistake };
    Action action = Action::run;
    DesktopOptions options;
    std::optional<ChequeReference> replay; // --replay: the run that names this cheque
    std::string mistake; // for Action::mistake: one line naming the argument that is wrong
};

// The arguments after the program's name, and the XScreenSaver's window the environment
// names (XSCREENSAVER_WINDOW), if it names one.
CommandLine parseCommandLine(std::span<const std::string_view> arguments,
                             std::optional<std::string_view> screensaverWindow = {});

// The seconds the exhibition mode takes at most, and those a screensaver waits unless told.
inline constexpr int kMostAutoSeconds = 3600;
inline constexpr int kScreensaverAutoSeconds = 5;

// The usage, for --help on standard output and after a mistake on standard error.
extern const char* const kUsage;

// Flushes and closes standard output after --help or --version. A write that failed
// (a full disk, a closed pipe, or no standard output at all: the program was started
// with it closed, and it has been put on /dev/null since) is said on standard error, as
// GNU tools do: the status is then 1, not 0.
int finishStandardOutput(const char* program, bool startedWithoutIt = false);

// What a desktop main does before any display: prints the usage, the version or the
// mistake, and gives the status to end with; nullopt when the program is to run.
// --install-screensaver is the main's own to answer; where it has none, it is a mistake.
std::optional<int> answerWithoutRunning(const CommandLine& command, bool startedWithoutStandardOutput = false);

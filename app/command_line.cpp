#include "app/command_line.h"

#include "app/shown_text.h"
#include "app/version.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

const char* const kUsage =
    "usage: cheque12 [--fullscreen | --window] [--wayland | --renderer] [--verbose] [--replay REF]\n"
    "                [--auto SECONDS] [--mute | --sound]\n"
    "       cheque12 --root | --window-id ID  [--auto SECONDS] [--mute | --sound] [--replay REF]\n"
    "       cheque12 --install-screensaver\n"
    "       cheque12 --help | --version\n"
    "  Makes up cheques and draws each one's Vireth pattern over it. After a pattern, Esc\n"
    "  ends, Space shows the contact screen and any other key draws a new cheque.\n"
    "  Alt+Enter switches between full screen and a window; PrintScreen saves the picture.\n"
    "\n"
    "  --fullscreen    start full screen (the default)\n"
    "  --window        start in a window\n"
    "  --wayland       a window of the program's own on the Wayland compositor, without SDL's\n"
    "                  video (as SDL_VIDEODRIVER=wayland); where it cannot be used, X instead\n"
    "  --renderer      show the picture through SDL's renderer (GPU) instead of the window surface\n"
    "  --verbose       say on standard error how the picture is shown\n"
    "  --replay REF    draw again the cheque that REF names, then go on with that run:\n"
    "                  REF is the date on the cheque, the time of day that seeded the run\n"
    "                  and the cheque's place in it, as 2026-12-24T12:34:56.78/3\n"
    "  --auto SECONDS  exhibition: after a pattern, or on the contact screen, go on by\n"
    "                  itself when no key comes for SECONDS (0 to 3600)\n"
    "  --mute          no beep, and no sound output opened\n"
    "  --sound         beep after each pattern (the default, but for a screensaver)\n"
    "  --root          be a screensaver: draw on the root window, with no window of its own\n"
    "  --window-id ID  be a screensaver: draw into the X window ID (decimal, or hex after 0x);\n"
    "                  it wins over --root; XSCREENSAVER_WINDOW, when set, names it instead.\n"
    "                  A screensaver takes no keys, goes on as --auto 5 and is mute unless\n"
    "                  told otherwise\n"
    "  --install-screensaver\n"
    "                  add cheque12 to XScreenSaver's list in ~/.xscreensaver, once, and end\n"
    "  --help          show this and end\n"
    "  --version       show the version and end\n";

namespace {

// A whole number in decimal digits, or in hex digits after 0x; nullopt for anything else.
std::optional<std::uint32_t> parseNumber(std::string_view text, bool hexAllowed) {
    int base = 10;
    if (hexAllowed && (text.starts_with("0x") || text.starts_with("0X"))) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

} // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments,
                             std::optional<std::string_view> screensaverWindow) {
    CommandLine result;
    DesktopOptions& options = result.options;
    auto mistake = [&](std::string line) {
        result.action = CommandLine::Action::mistake;
        result.mistake = std::move(line);
        return result; // the first mistake is the one reported
    };
    // Draws into the window `text` names (decimal, or hex after 0x); false if it names none.
    auto drawInto = [&](std::string_view text) {
        auto id = parseNumber(text, true);
        if (!id) return false;
        options.target = DrawingTarget::givenWindow;
        options.windowId = *id;
        return true;
    };
    const std::string notAnId = ": a window's id is a decimal number, or hex after 0x";
    std::optional<bool> mute;
    std::string ownWindowOption; // the last option about a window of the program's own
    std::string targetOption;    // the option that names a window someone else made
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 == arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            result.action = CommandLine::Action::help;
        } else if (argument == "--version") {
            result.action = CommandLine::Action::version;
        } else if (argument == "--window") {
            options.fullscreen = false;
            ownWindowOption = argument;
        } else if (argument == "--fullscreen") {
            options.fullscreen = true;
            ownWindowOption = argument;
        } else if (argument == "--renderer") {
            options.useRenderer = true;
            ownWindowOption = argument;
        } else if (argument == "--wayland") {
            options.useWayland = true;
            ownWindowOption = argument;
        } else if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--replay") {
            auto text = value();
            if (!text) return mistake("--replay needs a cheque's reference");
            ParsedChequeReference parsed = parseChequeReference(*text);
            if (auto* wrong = std::get_if<std::string>(&parsed))
                return mistake("--replay " + std::string(*text) + ": " + *wrong);
            result.replay = std::get<ChequeReference>(parsed);
        } else if (argument == "--auto") {
            auto text = value();
            if (!text) return mistake("--auto needs a number of seconds");
            auto seconds = parseNumber(*text, false);
            if (!seconds || *seconds > std::uint32_t(kMostAutoSeconds))
                return mistake("--auto " + std::string(*text) +
                               ": the seconds must be a whole number from 0 to 3600");
            options.autoSeconds = int(*seconds);
        } else if (argument == "--mute" || argument == "--sound") {
            mute = argument == "--mute";
        } else if (argument == "--root" || argument == "--window-id") {
            // A window id is more precise than --root and wins over it, in either order:
            // XScreenSaver's settings add --window-id to a hack's "--root" for the preview.
            if (targetOption.empty() || argument == "--window-id") targetOption = argument;
            if (argument == "--window-id") {
                auto text = value();
                if (!text) return mistake("--window-id needs a window's id");
                if (!drawInto(*text)) return mistake("--window-id " + std::string(*text) + notAnId);
            } else if (options.target == DrawingTarget::ownWindow) {
                options.target = DrawingTarget::rootWindow;
            }
        } else if (argument == "--install-screensaver") {
            result.action = CommandLine::Action::installScreensaver;
        } else {
            std::string line = argument.starts_with("-") ? "unknown option '" : "unexpected argument '";
            return mistake(line.append(shownText(argument)).append("'"));
        }
    }
    if (!targetOption.empty() && !ownWindowOption.empty())
        return mistake(targetOption + " cannot be used with " + ownWindowOption +
                       ": a screensaver makes no window of its own");
    // XScreenSaver names its window in the environment, whatever the hack's command line
    // says, unless that line asks for a window of the program's own.
    if (screensaverWindow && !screensaverWindow->empty() && ownWindowOption.empty() &&
        !drawInto(*screensaverWindow))
        return mistake("XSCREENSAVER_WINDOW=" + std::string(*screensaverWindow) + notAnId);
    if (options.isScreensaver() && !options.autoSeconds) options.autoSeconds = kScreensaverAutoSeconds;
    options.mute = mute.value_or(options.isScreensaver());
    return result;
}

int finishStandardOutput(const char* program, bool startedWithoutIt) {
    errno = 0;
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    int error = errno;
    if (startedWithoutIt && !failed) {
        failed = true; // what was written went to /dev/null, as to no output at all
        error = EBADF;
    }
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                 error ? std::strerror(error) : "write error");
    return 1;
}

std::optional<int> answerWithoutRunning(const CommandLine& command, bool startedWithoutStandardOutput) {
    switch (command.action) {
    case CommandLine::Action::help:
        std::fputs(kUsage, stdout);
        return finishStandardOutput("cheque12", startedWithoutStandardOutput);
    case CommandLine::Action::version:
        std::printf("cheque12 %s\n", kVersion);
        return finishStandardOutput("cheque12", startedWithoutStandardOutput);
    case CommandLine::Action::installScreensaver:
        std::fprintf(stderr, "cheque12: --install-screensaver is for XScreenSaver, which this system has not\n");
        return 2;
    case CommandLine::Action::mistake:
        std::fprintf(stderr, "cheque12: %s\n%s", command.mistake.c_str(), kUsage);
        return 2;
    case CommandLine::Action::run:
        break;
    }
    return std::nullopt;
}

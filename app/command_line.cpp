/*
 * Reads the command line into a CommandLine and answers the cases that need no display. The parser
 * goes through the arguments once, trying the host's own options before the common ones, and stops
 * at the first mistake. answerWithoutRunning then prints the usage, the version or the mistake and
 * gives an exit status, or gives nullopt when the host has to go on. Output meant for standard
 * output is flushed and closed before the status is chosen, so that a failed write shows in it.
 */
#include "app/command_line.h"

#include "app/shown_text.h"
#include "app/version.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

const char* const kCommonSynopsis =
    "usage: cheque12 [--fullscreen | --window] [--verbose] [--replay REF]\n"
    "                [--auto SECONDS] [--mute | --sound]\n"
    "       cheque12 --help | --version\n";

const char* const kAbout =
    "  Makes up cheques and draws each one's Vireth pattern over it. After a pattern, Esc\n"
    "  ends, Space shows the contact screen and any other key draws a new cheque.\n"
    "  Alt+Enter switches between full screen and a window; PrintScreen saves the picture.\n"
    "\n";

const char* const kCommonOptionLines =
    "  --fullscreen    start full screen (the default)\n"
    "  --window        start in a window\n"
    "  --verbose       say on standard error how the picture is shown\n"
    "  --replay REF    draw again the cheque that REF names, then go on with that run:\n"
    "                  REF is the date on the cheque, the time of day that seeded the run\n"
    "                  and the cheque's place in it, as 2026-12-24T12:34:56.78/3, or the\n"
    "                  text of a printed cheque's code (BASE#REF, REF~KEYID~SIGNATURE)\n"
    "  --auto SECONDS  exhibition: after a pattern, or on the contact screen, go on by\n"
    "                  itself when no key comes for SECONDS (0 to 3600)\n"
    "  --mute          no beep, and no sound output opened\n"
    "  --sound         beep after each pattern (the default, but for a screensaver)\n";

const char* const kEndingOptionLines =
    "  -h, --help      show this and end\n"
    "  --version       show the version and end\n";

// The cheque a printed cheque's code names: its text may be an address, BASE#REF, and
// may carry a signature, REF~KEYID~SIGNATURE, which drawing the cheque again leaves aside.
std::string_view referenceInCode(std::string_view text) {
    // Cuts after the last # and then before the first ~ that follows:
    // BASE#2026-12-24T12:34:56.78/3~KEYID~SIGNATURE leaves 2026-12-24T12:34:56.78/3. Without a ~,
    // find gives npos and substr keeps the whole rest, so a bare reference passes unchanged.
    if (std::size_t hash = text.rfind('#'); hash != std::string_view::npos) text.remove_prefix(hash + 1);
    return text.substr(0, text.find('~'));
}

} // namespace

std::string usageText(const HostUsage& host) {
    // A host's synopsis replaces the common one, while its option lines are added to the common
    // ones, ahead of --help and --version.
    std::string usage(host.synopsis.empty() ? std::string_view(kCommonSynopsis) : host.synopsis);
    return usage.append(kAbout).append(kCommonOptionLines).append(host.optionLines).append(kEndingOptionLines);
}

std::optional<std::uint32_t> parseWholeNumber(std::string_view text, bool hexAllowed) {
    int base = 10;
    if (hexAllowed && (text.starts_with("0x") || text.starts_with("0X"))) {
        // from_chars does not take a 0x prefix itself, even in base 16.
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    // Tested after the prefix is gone, so 0x with no digits is refused as well.
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // Text left after the digits fails, as in 12a, and so does a number above 4294967295, which
    // from_chars reports as out of range.
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

CommandLine parseCommandLine(std::span<const std::string_view> arguments,
                             std::span<const HostOption> hostOptions) {
    CommandLine result;
    DesktopOptions& options = result.options;
    // Sets the action over whatever was chosen before and returns a copy of the result, which the
    // caller returns at once.
    auto mistake = [&](std::string line) {
        result.action = CommandLine::Action::mistake;
        result.mistake = std::move(line);
        return result; // the first mistake is the one reported
    };
    // --help and --version answer whatever else the line asks for, but not a mistake.
    std::optional<CommandLine::Action> answer;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // Moves `i` on, so the loop does not read the value as an argument of its own. The next
        // argument is taken whatever it looks like: in --replay --mute, the reference is "--mute"
        // and is refused.
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 == arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        // std::find_if, not std::ranges::find: the page's C++ library has no ranges algorithms.
        auto hostOption = std::find_if(hostOptions.begin(), hostOptions.end(),
                                       [&](const HostOption& option) { return option.name == argument; });
        if (hostOption != hostOptions.end()) {
            std::string_view text;
            // An empty missingValue marks an option without a value; its `take` then gets empty
            // text.
            if (!hostOption->missingValue.empty()) {
                auto given = value();
                if (!given) return mistake(std::string(hostOption->missingValue));
                text = *given;
            }
            if (auto wrong = hostOption->take(result, text)) return mistake(std::move(*wrong));
        } else if (argument == "--help" || argument == "-h") {
            answer = CommandLine::Action::help;
        } else if (argument == "--version") {
            // Help wins over version in either order.
            if (answer != CommandLine::Action::help) answer = CommandLine::Action::version;
        } else if (argument == "--window" || argument == "--fullscreen") {
            // The last of the two options on the line decides, and windowOption keeps its name.
            options.fullscreen = argument == "--fullscreen";
            result.windowOption = argument;
        } else if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--replay") {
            auto text = value();
            if (!text) return mistake("--replay needs a cheque's reference");
            // The code's address and signature are stripped for parsing only; the mistake below
            // quotes the argument as it was given.
            ParsedChequeReference parsed = parseChequeReference(referenceInCode(*text));
            if (auto* wrong = std::get_if<std::string>(&parsed))
                return mistake("--replay " + shownText(*text) + ": " + *wrong);
            result.replay = std::get<ChequeReference>(parsed);
        } else if (argument == "--auto") {
            auto text = value();
            if (!text) return mistake("--auto needs a number of seconds");
            auto seconds = parseWholeNumber(*text, false);
            // Compared while still unsigned, before the conversion to int, so a value such as
            // 4000000000 is refused and cannot turn negative.
            if (!seconds || *seconds > std::uint32_t(kMostAutoSeconds))
                return mistake("--auto " + shownText(*text) +
                               ": the seconds must be a whole number from 0 to 3600");
            options.autoSeconds = int(*seconds);
        } else if (argument == "--mute" || argument == "--sound") {
            options.mute = argument == "--mute";
            result.soundChosen = true;
        } else {
            std::string line = argument.starts_with("-") ? "unknown option '" : "unexpected argument '";
            return mistake(line.append(shownText(argument)).append("'"));
        }
    }
    // Set only after the whole line has been read, so --help followed by an unknown option is
    // still a mistake. It also replaces an action that a host option has set.
    if (answer) result.action = *answer;
    return result;
}

int finishStandardOutput(const char* program, bool startedWithoutIt, int earlierError) {
    // Cleared so that an errno left by some earlier call is not given as the reason.
    errno = 0;
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) || earlierError;
    // The stream's error flag alone may leave this 0; the message then says "write error".
    int error = earlierError ? earlierError : errno;
    if (startedWithoutIt && !failed) {
        failed = true; // what was written went to /dev/null, as to no output at all
        error = EBADF;
    }
    // Closes the stream even after a failure, but a failed close gives the reason only if nothing
    // failed before it. Nothing may be written to stdout after this.
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                 error ? std::strerror(error) : "write error");
    return 1;
}

std::optional<int> answerWithoutRunning(const CommandLine& command, const HostUsage& usage,
                                        bool startedWithoutStandardOutput) {
    switch (command.action) {
    case CommandLine::Action::help:
        std::fputs(usageText(usage).c_str(), stdout);
        return finishStandardOutput("cheque12", startedWithoutStandardOutput);
    case CommandLine::Action::version:
        std::printf("cheque12 %s\n", kVersion);
        return finishStandardOutput("cheque12", startedWithoutStandardOutput);
    case CommandLine::Action::mistake:
        // A mistake goes to standard error with status 2, which tells it from the 1 of a failed
        // write.
        std::fprintf(stderr, "cheque12: %s\nTry 'cheque12 --help' for more information.\n", command.mistake.c_str());
        return 2;
    case CommandLine::Action::run:
    // The caller goes on in both cases, so it must tell a run from a hostAction by itself.
    case CommandLine::Action::hostAction:
        break;
    }
    return std::nullopt;
}

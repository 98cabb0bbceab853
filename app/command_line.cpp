#include "app/command_line.h"

#include "app/version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

const char* const kUsage =
    "usage: cheque12 [--fullscreen | --window] [--renderer] [--verbose] [--replay REF]\n"
    "       cheque12 --help | --version\n"
    "  Makes up cheques and draws each one's Vireth pattern over it. After a pattern, Esc\n"
    "  ends, Space shows the contact screen and any other key draws a new cheque.\n"
    "  Alt+Enter switches between full screen and a window; PrintScreen saves the picture.\n"
    "\n"
    "  --fullscreen  start full screen (the default)\n"
    "  --window      start in a window\n"
    "  --renderer    show the picture through SDL's renderer (GPU) instead of the window surface\n"
    "  --verbose     say on standard error how the picture is shown\n"
    "  --replay REF  draw again the cheque that REF names, then go on with that run:\n"
    "                REF is the date on the cheque, the time of day that seeded the run\n"
    "                and the cheque's place in it, as 2026-12-24T12:34:56.78/3\n"
    "  --help        show this and end\n"
    "  --version     show the version and end\n";

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine result;
    auto mistake = [&](std::string line) {
        result.action = CommandLine::Action::mistake;
        result.mistake = std::move(line);
        return result; // the first mistake is the one reported
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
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
        } else if (argument == "--replay") {
            if (i + 1 == arguments.size()) return mistake("--replay needs a cheque's reference");
            ParsedChequeReference parsed = parseChequeReference(arguments[++i]);
            if (auto* wrong = std::get_if<std::string>(&parsed))
                return mistake("--replay " + std::string(arguments[i]) + ": " + *wrong);
            result.replay = std::get<ChequeReference>(parsed);
        } else {
            std::string line = argument.starts_with("-") ? "unknown option '" : "unexpected argument '";
            return mistake(line.append(argument).append("'"));
        }
    }
    return result;
}

int finishStandardOutput(const char* program) {
    errno = 0;
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    int error = errno;
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                 error ? std::strerror(error) : "write error");
    return 1;
}

std::optional<int> answerWithoutRunning(const CommandLine& command) {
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
    return std::nullopt;
}

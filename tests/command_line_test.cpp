#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

struct Case {
    std::vector<std::string_view> arguments;
    Action action;
    bool fullscreen = true;
    bool useRenderer = false;
    bool verbose = false;
    std::string mistake = "";
};

CommandLine parse(const std::vector<std::string_view>& arguments) {
    return parseCommandLine(arguments);
}

TEST(CommandLine, ArgumentsGiveTheActionAndTheDesktopOptions) {
    const Case cases[] = {
        {{}, Action::run},
        {{"--fullscreen"}, Action::run},
        {{"--window"}, Action::run, false},
        {{"--window", "--fullscreen"}, Action::run, true}, // the last one counts
        {{"--fullscreen", "--window"}, Action::run, false},
        {{"--renderer"}, Action::run, true, true},
        {{"--verbose", "--window", "--renderer"}, Action::run, false, true, true},
        {{"--help"}, Action::help},
        {{"-h"}, Action::help},
        {{"--window", "--version"}, Action::version, false},
        {{"--verbose", "--help"}, Action::help, true, false, true},
        {{"--fulscreen"}, Action::mistake, true, false, false, "unknown option '--fulscreen'"},
        {{"-w"}, Action::mistake, true, false, false, "unknown option '-w'"},
        {{"--help=all"}, Action::mistake, true, false, false, "unknown option '--help=all'"},
        {{"window"}, Action::mistake, true, false, false, "unexpected argument 'window'"},
        {{""}, Action::mistake, true, false, false, "unexpected argument ''"},
        // A mistake wins over --help or --version, wherever it stands.
        {{"--help", "extra"}, Action::mistake, true, false, false, "unexpected argument 'extra'"},
        {{"--bad", "--version"}, Action::mistake, true, false, false, "unknown option '--bad'"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (auto a : c.arguments) shown += std::string(a) + " ";
        SCOPED_TRACE("arguments: " + shown);
        CommandLine got = parse(c.arguments);
        EXPECT_EQ(got.action, c.action);
        EXPECT_EQ(got.mistake, c.mistake);
        if (c.action == Action::mistake) continue; // the options of a mistaken line mean nothing
        EXPECT_EQ(got.options.fullscreen, c.fullscreen);
        EXPECT_EQ(got.options.useRenderer, c.useRenderer);
        EXPECT_EQ(got.options.verbose, c.verbose);
    }
}

TEST(CommandLine, ReplayTakesOneCheckedReference) {
    CommandLine good = parse({"--window", "--replay", "2026-12-24T12:34:56.78/3"});
    EXPECT_EQ(good.action, Action::run);
    ASSERT_TRUE(good.replay);
    EXPECT_EQ(*good.replay, (ChequeReference{2026, 12, 24, 4529678, 3}));
    EXPECT_FALSE(parse({"--window"}).replay);

    const std::pair<std::vector<std::string_view>, std::string> mistakes[] = {
        {{"--replay"}, "--replay needs a cheque's reference"},
        {{"--replay", "2026-02-30T12:00:00/1"},
         "--replay 2026-02-30T12:00:00/1: February 2026 has days 01 to 28"},
        {{"--replay", "2026-12-24T12:34:56.78/0", "--help"},
         "--replay 2026-12-24T12:34:56.78/0: the place in the run must be 1 to 1000"},
    };
    for (const auto& [arguments, line] : mistakes) {
        CommandLine got = parse(arguments);
        EXPECT_EQ(got.action, Action::mistake);
        EXPECT_EQ(got.mistake, line);
    }
}

TEST(CommandLine, UsageNamesEveryOption) {
    std::string usage = kUsage;
    for (const char* option : {"--fullscreen", "--window", "--renderer", "--verbose", "--replay", "--help", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    for (const char* key : {"Esc", "Space", "Alt+Enter", "PrintScreen"})
        EXPECT_NE(usage.find(key), std::string::npos) << key;
}

} // namespace

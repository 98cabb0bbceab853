/*
 * Checks how command lines become an action, a set of options or one line naming a mistake. Most
 * tests go through parse, which runs the Linux desktop's parser on the arguments and an optional
 * XSCREENSAVER_WINDOW value; the later ones call the common parser directly, with a host's options
 * or with none. The cases settle which option wins when several meet, and that a mistake beats
 * everything else. Usage texts are searched for the options they must name, and shownText is
 * tested for making foreign text fit to print on a terminal.
 */
#include "app/command_line.h"
#include "app/shown_text.h"
#include "devices/desktop_command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Action = CommandLine::Action;

const char* const kInstallAlone = "--install-screensaver is given alone: it only adds cheque12 to ~/.xscreensaver";

// One command line and what it must give. The defaults are those of an empty line, full screen
// with the rest off, so a row spells out only what differs. The fields are filled by position,
// which means a new one belongs at the end, as useWayland does after mistake.
struct Case {
    std::vector<std::string_view> arguments;
    Action action;
    bool fullscreen = true;
    bool useRenderer = false;
    bool verbose = false;
    std::string mistake = "";
    bool useWayland = false;
};

// The Linux desktop's parse, its own options in the same struct as the common ones.
struct Parsed : CommandLine {
    LinuxDesktopOptions own;
};

// Leaving out screensaverWindow stands for the variable not being set. Tests that need only the
// common part store the result in a plain CommandLine, which drops the desktop's own options.
Parsed parse(const std::vector<std::string_view>& arguments,
             std::optional<std::string_view> screensaverWindow = {}) {
    DesktopCommandLine desktop = parseDesktopCommandLine(arguments, screensaverWindow);
    return {desktop.command, desktop.linuxOptions};
}

TEST(CommandLine, ArgumentsGiveTheActionAndTheDesktopOptions) {
    // Text that starts with a dash is reported as an unknown option, and anything else, even an
    // empty argument, as an unexpected one. Options are matched whole: --help=all is not taken for
    // --help. --install-screensaver gives way to --help and --version, but beside any other
    // option, or a second copy of itself, it is a mistake.
    const Case cases[] = {
        {{}, Action::run},
        {{"--fullscreen"}, Action::run},
        {{"--window"}, Action::run, false},
        {{"--window", "--fullscreen"}, Action::run, true}, // the last one counts
        {{"--fullscreen", "--window"}, Action::run, false},
        {{"--renderer"}, Action::run, true, true},
        {{"--verbose", "--window", "--renderer"}, Action::run, false, true, true},
        {{"--window", "--wayland"}, Action::run, false, false, false, "", true},
        {{"--help"}, Action::help},
        {{"-h"}, Action::help},
        {{"--window", "--version"}, Action::version, false},
        {{"--verbose", "--help"}, Action::help, true, false, true},
        {{"--install-screensaver"}, Action::hostAction},
        {{"--help", "--install-screensaver"}, Action::help},
        {{"--install-screensaver", "--version"}, Action::version},
        // It edits ~/.xscreensaver and ends, so anything beside it would be ignored.
        {{"--install-screensaver", "--window"}, Action::mistake, true, false, false, kInstallAlone},
        {{"--root", "--install-screensaver"}, Action::mistake, true, false, false, kInstallAlone},
        {{"--install-screensaver", "--install-screensaver"}, Action::mistake, true, false, false, kInstallAlone},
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
        // The trace names the arguments of the failing row, as all rows share the same checks.
        std::string shown;
        for (auto a : c.arguments) shown += std::string(a) + " ";
        SCOPED_TRACE("arguments: " + shown);
        Parsed got = parse(c.arguments);
        EXPECT_EQ(got.action, c.action);
        EXPECT_EQ(got.mistake, c.mistake);
        if (c.action == Action::mistake) continue; // the options of a mistaken line mean nothing
        EXPECT_EQ(got.options.fullscreen, c.fullscreen);
        EXPECT_EQ(got.own.useRenderer, c.useRenderer);
        EXPECT_EQ(got.own.useWayland, c.useWayland);
        EXPECT_EQ(got.options.verbose, c.verbose);
    }
}

TEST(CommandLine, ReplayTakesOneCheckedReference) {
    // The reference, or the text of a printed cheque's code, with an address or a signature.
    for (std::string_view given : {"2026-12-24T12:34:56.78/3", "https://example.org/cheque12/#2026-12-24T12:34:56.78/3",
                                   "2026-12-24T12:34:56.78/3~VwyOZ4Nh~pZ4DUgrlyuI2sG",
                                   "https://example.org/a#b/#2026-12-24T12:34:56.78/3~VwyOZ4Nh~pZ4D"}) {
        SCOPED_TRACE(given);
        CommandLine good = parse({"--window", "--replay", given});
        EXPECT_EQ(good.action, Action::run);
        // Stops the test if there is no reference, because the next line dereferences it.
        ASSERT_TRUE(good.replay);
        EXPECT_EQ(*good.replay, (ChequeReference{2026, 12, 24, 4529678, 3}));
    }
    EXPECT_FALSE(parse({"--window"}).replay);

    // The line repeats the argument as it was given and then the reason. For an address with
    // nothing after its '#' the whole address is shown, although only the empty rest was parsed. A
    // later --help does not rescue a bad reference.
    const std::pair<std::vector<std::string_view>, std::string> mistakes[] = {
        {{"--replay"}, "--replay needs a cheque's reference"},
        {{"--replay", "2026-02-30T12:00:00/1"},
         "--replay 2026-02-30T12:00:00/1: February 2026 has days 01 to 28"},
        {{"--replay", "2026-12-24T12:34:56.78/0", "--help"},
         "--replay 2026-12-24T12:34:56.78/0: the place in the run must be 1 to 1000"},
        {{"--replay", "https://example.org/#"},
         "--replay https://example.org/#: a cheque's reference looks like 2026-12-24T12:34:56.78/3"},
        // What the line said is shown escaped: it cannot move the terminal's cursor.
        {{"--replay", "\x1b[2J2026"}, "--replay \\x1b[2J2026: the date must be YYYY-MM-DD"},
        {{"--auto", "5\r"}, "--auto 5\\x0d: the seconds must be a whole number from 0 to 3600"},
        {{"--window-id", "\x1b]0;x\a"}, "--window-id \\x1b]0;x\\x07: a window's id is a decimal number, or hex after 0x"},
    };
    for (const auto& [arguments, line] : mistakes) {
        CommandLine got = parse(arguments);
        EXPECT_EQ(got.action, Action::mistake);
        EXPECT_EQ(got.mistake, line);
    }
}

// The exhibition mode, the sound and the screensaver's window, from the arguments and
// from XSCREENSAVER_WINDOW.
struct UnattendedCase {
    std::vector<std::string_view> arguments;
    // Three states matter: not set, set but empty, and set to a window's id. The first two must
    // behave alike, as the last row of the cases shows.
    std::optional<std::string_view> screensaverWindow;
    // Empty means that the program does not go on by itself, which is different from 0, a valid
    // number of seconds.
    std::optional<int> autoSeconds;
    bool mute;
    DrawingTarget target = DrawingTarget::ownWindow;
    // Compared only when the target is givenWindow; for the other targets the id is not looked at.
    std::uint32_t windowId = 0;
};

TEST(CommandLine, ExhibitionSoundAndScreensaver) {
    using enum DrawingTarget;
    // --auto is read as decimal even with a leading zero, so 07 is 7. A window's id may be decimal
    // or hex after 0x or 0X: 0X1F is 31. 4294967295 is the largest that fits 32 bits. The
    // screensaver's defaults, 5 seconds and silence, apply wherever --root stands on the line, and
    // --auto and --sound override them separately. With --window or --renderer the variable is not
    // even parsed, so nonsense in it does no harm.
    const UnattendedCase cases[] = {
        {{}, {}, {}, false},
        {{"--auto", "0"}, {}, 0, false},
        {{"--auto", "3600", "--window"}, {}, 3600, false},
        {{"--auto", "5", "--auto", "07"}, {}, 7, false}, // the last one counts
        {{"--mute"}, {}, {}, true},
        {{"--mute", "--sound"}, {}, {}, false},
        // A screensaver goes on by itself after 5 seconds, in silence, unless told.
        {{"--root"}, {}, 5, true, rootWindow},
        {{"--root", "--auto", "0"}, {}, 0, true, rootWindow},
        {{"--sound", "--root", "--auto", "60"}, {}, 60, false, rootWindow},
        {{"--window-id", "0x1a00004"}, {}, 5, true, givenWindow, 0x1a00004},
        {{"--window-id", "0X1F", "--mute"}, {}, 5, true, givenWindow, 31},
        {{"--window-id", "123"}, {}, 5, true, givenWindow, 123},
        {{"--window-id", "4294967295"}, {}, 5, true, givenWindow, 4294967295u},
        // A window id wins over --root, in either order: XScreenSaver's settings preview a
        // hack by adding --window-id to its "--root" line.
        {{"--root", "--window-id", "0x2c00007"}, {}, 5, true, givenWindow, 0x2c00007},
        {{"--window-id", "9", "--root", "--sound"}, {}, 5, false, givenWindow, 9},
        {{"--root", "--window-id", "9", "--window-id", "10"}, {}, 5, true, givenWindow, 10},
        // XScreenSaver's window wins over the line's --root or --window-id ...
        {{}, "0x600008", 5, true, givenWindow, 0x600008},
        {{"--root", "--sound"}, "0x600008", 5, false, givenWindow, 0x600008},
        {{"--window-id", "7"}, "8", 5, true, givenWindow, 8},
        // ... but not over a window of the program's own, asked for on the line.
        {{"--window"}, "0x600008", {}, false},
        {{"--renderer"}, "not even a number", {}, false},
        {{}, "", {}, false},
    };
    for (const UnattendedCase& c : cases) {
        std::string shown;
        for (auto a : c.arguments) shown += std::string(a) + " ";
        // value_or shows an unset variable as "(unset)", to tell it from an empty one in the
        // trace.
        SCOPED_TRACE("arguments: " + shown + "XSCREENSAVER_WINDOW: " +
                     std::string(c.screensaverWindow.value_or("(unset)")));
        Parsed got = parse(c.arguments, c.screensaverWindow);
        // An assertion, because after a mistake the options mean nothing; the message then shows
        // why the line was refused.
        ASSERT_EQ(got.action, Action::run) << got.mistake;
        EXPECT_EQ(got.options.autoSeconds, c.autoSeconds);
        EXPECT_EQ(got.options.mute, c.mute);
        EXPECT_EQ(got.own.target, c.target);
        if (c.target == givenWindow) {
            EXPECT_EQ(got.own.windowId, c.windowId);
        }
    }
}

TEST(CommandLine, ExhibitionAndScreensaverMistakes) {
    const char* const notSeconds = ": the seconds must be a whole number from 0 to 3600";
    const char* const notId = ": a window's id is a decimal number, or hex after 0x";
    const char* const noWindow = ": a screensaver makes no window of its own";
    // Each row has the arguments, the value of XSCREENSAVER_WINDOW and the exact line expected.
    // 3601 is one above the limit for seconds, and 0x100000000 is 2^32, one more than a 32-bit id
    // can hold. The clash between a screensaver and a window is reported in the same words
    // whichever option comes first. With both --root and --window-id the line names --window-id,
    // the one that wins. A bad value in the variable is a mistake even beside --help, and is
    // reported under the variable's name.
    const std::tuple<std::vector<std::string_view>, std::optional<std::string_view>, std::string> mistakes[] = {
        {{"--auto"}, {}, "--auto needs a number of seconds"},
        {{"--auto", "-1"}, {}, std::string("--auto -1") + notSeconds},
        {{"--auto", "3601"}, {}, std::string("--auto 3601") + notSeconds},
        {{"--auto", "1.5"}, {}, std::string("--auto 1.5") + notSeconds},
        {{"--auto", "+5"}, {}, std::string("--auto +5") + notSeconds},
        {{"--auto", "0x10"}, {}, std::string("--auto 0x10") + notSeconds},
        {{"--auto", ""}, {}, std::string("--auto ") + notSeconds},
        {{"--auto", "99999999999"}, {}, std::string("--auto 99999999999") + notSeconds},
        {{"--window-id"}, {}, "--window-id needs a window's id"},
        {{"--window-id", "0x"}, {}, std::string("--window-id 0x") + notId},
        {{"--window-id", "12ab"}, {}, std::string("--window-id 12ab") + notId},
        {{"--window-id", "-3"}, {}, std::string("--window-id -3") + notId},
        {{"--window-id", "0x100000000"}, {}, std::string("--window-id 0x100000000") + notId},
        {{"--root", "--window"}, {}, std::string("--root cannot be used with --window") + noWindow},
        {{"--fullscreen", "--root"}, {}, std::string("--root cannot be used with --fullscreen") + noWindow},
        {{"--window-id", "5", "--renderer"}, {}, std::string("--window-id cannot be used with --renderer") + noWindow},
        {{"--root", "--wayland"}, {}, std::string("--root cannot be used with --wayland") + noWindow},
        {{"--root", "--window-id", "5", "--window"}, {}, std::string("--window-id cannot be used with --window") + noWindow},
        {{}, "zz", std::string("XSCREENSAVER_WINDOW=zz") + notId},
        {{"--root", "--help"}, "0x", std::string("XSCREENSAVER_WINDOW=0x") + notId},
    };
    for (const auto& [arguments, screensaverWindow, line] : mistakes) {
        CommandLine got = parse(arguments, screensaverWindow);
        EXPECT_EQ(got.action, Action::mistake) << line;
        EXPECT_EQ(got.mistake, line);
    }
}

TEST(CommandLine, UsageNamesEveryOption) {
    std::string usage = usageText(kDesktopUsage);
    // Checks only that each name occurs somewhere in the text, so the wording around it is free to
    // change.
    for (const char* option : {"--fullscreen", "--window", "--renderer", "--wayland", "--verbose", "--replay", "--auto",
                               "--mute", "--sound", "--root", "--window-id", "XSCREENSAVER_WINDOW",
                               "--install-screensaver", "-h, --help", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    for (const char* key : {"Esc", "Space", "Alt+Enter", "PrintScreen"})
        EXPECT_NE(usage.find(key), std::string::npos) << key;
}

// A host's own options, through the common parser: a flag, and an option with a value
// that the host checks itself.
TEST(CommandLine, HostOptionsAreTakenInTurnWithTheCommonOnes) {
    // Records what the handlers were called with. The levels are copied into strings, so they do
    // not depend on the views handed to a handler.
    struct Seen {
        int flags = 0;
        std::vector<std::string> levels;
    };
    // The counts show how far the parse got. In "--flag --flagg" the flag has been handled once
    // before the unknown option stops it, whereas in "--auto x --level 9" the level is never
    // reached. --version does not stop the parse: a --flag after it is still counted. Of --version
    // and --help together, --help wins.
    const struct {
        std::vector<std::string_view> arguments;
        Action action;
        int flags;
        std::vector<std::string> levels;
        std::string mistake = "";
        bool fullscreen = true;
    } cases[] = {
        {{}, Action::run, 0, {}},
        {{"--flag", "--window", "--flag"}, Action::run, 2, {}, "", false},
        {{"--level", "3", "--level", "4"}, Action::run, 0, {"3", "4"}},
        // The value is the next argument whatever it looks like, as for --replay.
        {{"--level", "--window"}, Action::mistake, 0, {}, "--level --window: not a level"},
        {{"--level"}, Action::mistake, 0, {}, "--level needs a level"},
        {{"--level", "9", "--flag"}, Action::mistake, 0, {}, "--level 9: not a level"},
        // The first mistake stops the parse, the host's or a common one.
        {{"--auto", "x", "--level", "9"}, Action::mistake, 0, {},
         "--auto x: the seconds must be a whole number from 0 to 3600"},
        {{"--flag", "--flagg"}, Action::mistake, 1, {}, "unknown option '--flagg'"},
        // A handler may ask for an action of the host's own; --help or --version, before it
        // or after, wins: they only print, and a line that asks for them edits nothing.
        {{"--install"}, Action::hostAction, 0, {}},
        {{"--install", "--help"}, Action::help, 0, {}},
        {{"--help", "--install"}, Action::help, 0, {}},
        {{"--version", "--install"}, Action::version, 0, {}},
        {{"--install", "--version", "--flag"}, Action::version, 1, {}},
        {{"--version", "--help"}, Action::help, 0, {}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (auto a : c.arguments) shown += std::string(a) + " ";
        SCOPED_TRACE("arguments: " + shown);
        // New for each row, and declared before the options because two of their handlers keep a
        // reference to it.
        Seen seen;
        // An option has its name, the mistake to report when its value is missing, and a handler.
        // An empty second field marks an option without a value, whose handler is given an empty
        // one. The handler returns nothing on success, or the text of a mistake, which ends the
        // parse.
        const HostOption options[] = {
            {"--flag", "", [&](CommandLine&, std::string_view value) -> std::optional<std::string> {
                 EXPECT_EQ(value, "");
                 ++seen.flags;
                 return std::nullopt;
             }},
            {"--level", "--level needs a level",
             [&](CommandLine&, std::string_view value) -> std::optional<std::string> {
                 // The length is checked first, so value[0] is read only when there is one
                 // character. A refused level returns before it is recorded, which is why the
                 // mistaken rows expect an empty list.
                 if (value.size() != 1 || value[0] < '0' || value[0] > '5')
                     return "--level " + std::string(value) + ": not a level";
                 seen.levels.emplace_back(value);
                 return std::nullopt;
             }},
            {"--install", "", [](CommandLine& command, std::string_view) -> std::optional<std::string> {
                 // A handler may change the command itself. This sets the action whatever it was
                 // before, yet the rows with --help or --version expect those to win in either
                 // order, so the parser has to settle that.
                 command.action = Action::hostAction;
                 return std::nullopt;
             }},
        };
        CommandLine got = parseCommandLine(c.arguments, options);
        EXPECT_EQ(got.action, c.action);
        EXPECT_EQ(got.mistake, c.mistake);
        EXPECT_EQ(seen.flags, c.flags);
        EXPECT_EQ(seen.levels, c.levels);
        // As with the desktop's cases, the options are compared only for a line that was accepted.
        if (c.action != Action::mistake) {
            EXPECT_EQ(got.options.fullscreen, c.fullscreen);
        }
    }
}

// A host without options of its own (Windows): the desktop's options are unknown there,
// and its usage names none of them.
TEST(CommandLine, AHostWithoutOptionsOfItsOwnKnowsOnlyTheCommonOnes) {
    for (std::string_view option : {"--renderer", "--root", "--window-id", "--install-screensaver"}) {
        // The 7 is there for the options that would take a value. The mistake names the option,
        // not the 7, since the parse stops at the first thing it does not know.
        std::vector<std::string_view> arguments{option, "7"};
        CommandLine got = parseCommandLine(arguments);
        EXPECT_EQ(got.action, Action::mistake);
        EXPECT_EQ(got.mistake, "unknown option '" + std::string(option) + "'");
    }
    std::string usage = usageText();
    for (const char* option : {"--fullscreen", "--window", "--verbose", "--replay", "--auto", "--mute",
                               "--sound", "--help", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    // Besides the option names, this looks for words that belong to the desktop's explanations, so
    // a host without those options does not describe them in passing either.
    for (const char* foreign : {"--renderer", "--root", "--window-id", "--install-screensaver",
                                "XSCREENSAVER_WINDOW", "SDL", "X window"})
        EXPECT_EQ(usage.find(foreign), std::string::npos) << foreign;
    // The host's lines come after the common ones, before --help and --version.
    std::string desktop = usageText(kDesktopUsage);
    // The two leading spaces match the line on which an option is listed, not a mention of it
    // inside another option's text.
    EXPECT_LT(desktop.find("  --sound"), desktop.find("  --renderer"));
    EXPECT_LT(desktop.find("  --install-screensaver"), desktop.find("  -h, --help"));
    EXPECT_EQ(desktop.find("usage: cheque12"), 0u);
    // The search starts at 1 to pass over the synopsis found at position 0; a second one anywhere
    // would be found.
    EXPECT_EQ(desktop.find("usage: cheque12", 1), std::string::npos); // one synopsis, the host's
}

// Text from a file or an argument, shown on a terminal: nothing in it may move the cursor,
// clear a line or turn the writing round, and a megabyte of it is not a megabyte of line.
TEST(ShownText, ControlsAndOverridesAreEscapedAndLongTextCut) {
    // Each row has a name for the trace, the text, the most characters to show and the expected
    // result. A refused character is written as \x and two hex digits for each of its bytes, so
    // the right-to-left override, valid UTF-8 of three bytes, becomes three escapes. Malformed
    // bytes are escaped in the same way, while ordinary letters outside ASCII pass unchanged. The
    // three dots come on top of the limit: ten characters and then "...".
    const struct {
        const char* name;
        // A std::string, so that a text can contain a zero byte. The row with one gives the
        // length, 5, since a plain literal would end at the zero. Some literals are split in two
        // because a \x escape takes in every hex digit that follows: "\x9b2K" would read the 2 as
        // part of the escape.
        std::string text;
        std::size_t longest;
        std::string shown;
    } cases[] = {
        {"a reference", "2026-12-24T12:34:56.78/3", 64, "2026-12-24T12:34:56.78/3"},
        {"UTF-8 letters as they are", "Renée £5 \xe2\x82\xac", 64, "Renée £5 \xe2\x82\xac"},
        {"a carriage return and an erase-line sequence", "\r\x1b[2Kforged.png: genuine", 64,
         "\\x0d\\x1b[2Kforged.png: genuine"},
        {"hidden text", "a\x1b[8m", 64, "a\\x1b[8m"},
        {"a tab, a newline, DEL and a zero byte", std::string("\t\n\x7f\0z", 5), 64, "\\x09\\x0a\\x7f\\x00z"},
        {"C1's CSI, in UTF-8", "x\xc2\x9b" "2K", 64, "x\\xc2\\x9b2K"},
        {"a right-to-left override", "gpj.\xe2\x80\xae" "exe", 64, "gpj.\\xe2\\x80\\xaeexe"},
        {"a byte that is not UTF-8", "caf\xe9", 64, "caf\\xe9"},
        {"an overlong slash", "\xc0\xaf", 64, "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", 64, "\\xed\\xa0\\x80"},
        {"a sequence cut short", "ab\xe2\x82", 64, "ab\\xe2\\x82"},
        {"cut after ten characters", "0123456789abcdef", 10, "0123456789..."},
        {"an escaped byte counts as one", "\x1b\x1b\x1b\x1b", 2, "\\x1b\\x1b..."},
        {"exactly the longest is not cut", "0123456789", 10, "0123456789"},
        {"a megabyte", std::string(1 << 20, 'x'), 64, std::string(64, 'x') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownText(c.text, c.longest), c.shown);
    }
}

} // namespace

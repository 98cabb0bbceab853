/*
 * Checks how the screensaver's command line is read into a mode and a window handle. Every row of
 * the table at the end becomes a test of its own, which parses the arguments and compares both
 * results.
 */
#include "devices/win32/screensaver_arguments.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using Mode = ScreensaverRequest::Mode;

struct ArgumentsCase {
    std::vector<std::string_view> arguments;
    Mode mode;
    // The parent window's handle for a preview, and 0 in every other mode.
    std::uintptr_t window;
};

// Holds nothing itself; TEST_P needs a fixture class that carries the parameter type.
class ScreensaverArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(ScreensaverArguments, AreReadAsWindowsWritesThem) {
    const ArgumentsCase& c = GetParam();
    ScreensaverRequest request = parseScreensaverArguments(c.arguments);
    EXPECT_EQ(request.mode, c.mode);
    // Compared in every mode, so the number in "/c:4242" must be dropped and not passed on.
    EXPECT_EQ(request.window, c.window);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ScreensaverArguments,
    testing::Values(
        // Windows' own forms: full screen, preview, settings (with no argument too).
        ArgumentsCase{{"/s"}, Mode::fullScreen, 0}, ArgumentsCase{{"/S"}, Mode::fullScreen, 0},
        ArgumentsCase{{"-s"}, Mode::fullScreen, 0},
        ArgumentsCase{{"/p", "655432"}, Mode::preview, 655432},
        ArgumentsCase{{"/P:123"}, Mode::preview, 123}, ArgumentsCase{{}, Mode::settings, 0},
        ArgumentsCase{{"/c"}, Mode::settings, 0}, ArgumentsCase{{"/c:4242"}, Mode::settings, 0},
        // What cannot be read asks for the settings, never for a screen to take over.
        ArgumentsCase{{"/p"}, Mode::settings, 0}, ArgumentsCase{{"/p", "12x"}, Mode::settings, 0},
        ArgumentsCase{{"/p", "0"}, Mode::settings, 0}, ArgumentsCase{{"/sx"}, Mode::settings, 0},
        ArgumentsCase{{"s"}, Mode::settings, 0}, ArgumentsCase{{"/a"}, Mode::settings, 0}));

} // namespace

/*
 * Checks what startUp() leaves behind on a screen without a window: the drawn frame and panels,
 * the palette, the pattern's parameters and the random seed. The tests call it with the fixture's
 * screen and params, after setting the device's clock or display type where that matters, and then
 * read the results back. On a monochrome display it must end the program with status 0 before any
 * of these are touched.
 */
#include "app/start_up.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

class StartUp : public ::testing::Test, protected HeadlessScreen {
  protected:
    PatternParams params;
};

struct PixelCase {
    int x, y, attribute;
};

TEST_F(StartUp, DrawsTheBandFieldAndFourRaisedPanels) {
    startUp(screen, params);
    // Panel 1 runs from (26, 26) to (613, 52). Its top right and bottom left corners are 8, so the
    // shadow wins where it meets the highlight.
    const PixelCase cases[] = {
        // the margin
        {0, 0, 0},
        {7, 7, 0},
        {639, 479, 0},
        {633, 240, 0},
        {320, 472, 0},
        // the band
        {8, 8, 8},
        {23, 240, 8},
        {616, 240, 8},
        {632, 471, 8},
        {320, 456, 8},
        // the field and the gaps between panels
        {24, 24, 0},
        {25, 25, 0},
        {615, 455, 0},
        {320, 54, 0},
        {320, 454, 0},
        // panel 1: white highlight, black shadow, grey inside
        {26, 26, 15},
        {320, 26, 15},
        {26, 40, 15},
        {613, 26, 8},
        {26, 52, 8},
        {613, 52, 8},
        {320, 52, 8},
        {613, 40, 8},
        {320, 40, 0},
        // panel 3
        {26, 184, 15},
        {613, 400, 8},
        {320, 290, 0},
        // panels 2 and 4
        {26, 56, 15},
        {613, 180, 8},
        {26, 404, 15},
        {613, 453, 8},
        {320, 420, 0},
    };
    for (PixelCase c : cases) {
        EXPECT_EQ(screen.attributeAt(c.x, c.y), c.attribute) << c.x << "," << c.y;
    }
}

TEST_F(StartUp, SetsTheProgramPalette) {
    startUp(screen, params);
    const Palette& p = screen.palette();
    EXPECT_EQ(p[0], (Rgb6{30, 30, 30}));
    EXPECT_EQ(p[8], (Rgb6{0, 0, 0}));
    // The reds rise in steps of 5, from 30 at attribute 1 to 60 at attribute 7.
    for (int a = 1; a <= 7; ++a) EXPECT_EQ(p[a], (Rgb6{std::uint8_t(25 + 5 * a), 0, 0})) << a;
    EXPECT_EQ(p[9], (Rgb6{55, 55, 55}));
    EXPECT_EQ(p[10], (Rgb6{21, 63, 21})); // the rest keep the standard colours
    EXPECT_EQ(p[15], (Rgb6{63, 63, 63}));
}

TEST_F(StartUp, FixesThePatternWindowAndStepAsWidenedSingles) {
    startUp(screen, params);
    // These are 1.2, 0.8 and 0.0008 rounded to single precision and then widened, so a double
    // constant such as 1.2 would fail the exact comparison.
    EXPECT_EQ(params.windowX1, -1.2000000476837158);
    EXPECT_EQ(params.windowY1, -0.800000011920929);
    EXPECT_EQ(params.windowX2, 1.2000000476837158);
    EXPECT_EQ(params.windowY2, 0.800000011920929);
    EXPECT_EQ(params.step, 0.0007999999797903001);
}

TEST_F(StartUp, SeedsTheRandomNumbersFromTheTimeOfDay) {
    device.clock.hundredthsSinceMidnight = 4529678; // 12:34:56.78, 45296.78125 as a single
    startUp(screen, params);
    EXPECT_EQ(screen.randomState(), 0x5EFF00u);
}

TEST_F(StartUp, RefusesAMonochromeDisplayWithoutDrawingAnything) {
    device.monochrome = true;
    EXPECT_EQ(endStatusOf(screen, [&] { startUp(screen, params); }), 0);
    EXPECT_EQ(device.terminalOut, "Monitor not suitable for this program\n");
    EXPECT_FALSE(device.displayOpened);
    EXPECT_FALSE(screen.inGraphicsMode());
    EXPECT_EQ(screen.picture().version, 0u); // nothing drawn
    EXPECT_EQ(screen.palette(), Palette{});
    EXPECT_EQ(params.step, 0.0);
}

} // namespace

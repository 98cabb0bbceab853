/*
 * Checks the pattern drawing on a headless screen, from single map iterations up to the sweep of a
 * whole cheque. The fixture derives the sweep range and sets the window for one fixed cheque;
 * tests then narrow or replace that range and read back pixels, the number of passes and the x
 * left in the state. Drawing goes through one PatternState, so x runs on from pass to pass and
 * from one drawing to the next. Tests that draw lines first switch to pixel coordinates and must
 * set the pattern window again before the pattern is drawn.
 */
#include "cheque/cheque_tables.h"
#include "devices/headless/headless_device.h"
#include "pattern/pattern_drawing.h"
#include "pattern/pattern_range.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Both edges belong to the area, which makes it 584 pixels wide and 213 high.
constexpr int kAreaLeft = 28, kAreaTop = 186, kAreaRight = 611, kAreaBottom = 398;

bool insideChequeArea(int x, int y) {
    return x >= kAreaLeft && x <= kAreaRight && y >= kAreaTop && y <= kAreaBottom;
}

// Twelve significant digits, not decimals: 0.0695871373016 has thirteen places. The # keeps
// trailing zeros, so -0.23 becomes "-0.230000000000" and texts can be compared directly.
std::string twelveDigits(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%#.12g", v);
    return text;
}

// The first cheque of a run: code 1, 123.45 to "Sky Hooks Limited" (26 iterations), its
// window set and its face not yet drawn, so the whole cheque area is ground.
class PatternDrawingTest : public ::testing::Test {
  protected:
    // The order matters: the range is derived from the details, and the window is set from both.
    // The cents are the float 0.45f, about 0.449999988, so the amount is not quite the double
    // 123.45.
    void SetUp() override {
        screen.setMode();
        details.validationCode = 1;
        details.payeeName = "Sky Hooks Limited";
        details.amount = 123 + widen(0.45f);
        derivePatternRange(details, params);
        setPatternWindow(screen, details, params);
    }

    // An end equal to the start leaves one pass. Call it after SetUp, which derives the range it
    // overwrites.
    void onlyTheFirstPass(single iterations) {
        params.end = params.start;
        params.iterations = iterations;
    }

    // Counts over the whole screen, so a pixel painted outside the cheque area is counted too.
    int paintedPixels() const {
        int count = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) count += screen.attributeAt(x, y) != 0;
        }
        return count;
    }

    // drawPattern a pass at a time, as the main cycle draws it: the passes it took.
    int drawPatternByPasses() {
        PatternSweep sweep;
        sweep.begin(screen, params);
        int passes = 0;
        for (; !sweep.finished(); ++passes) sweep.drawPass(screen, params, state);
        return passes;
    }

    // The device is declared before the screen because members are built in that order and the
    // screen is constructed from it.
    HeadlessDevice device;
    Screen screen{device};
    PatternParams params = fixedPatternParams();
    PatternState state;
    ChequeDetails details;
};

TEST_F(PatternDrawingTest, FirstIterationsOfTheFirstChequeToTwelveDigits) {
    const struct {
        const char *x, *y;
    } expected[] = {{"-0.230000000000", "-0.123544983695"},
                    {"-0.353544983695", "0.0695871373016"},
                    {"-0.283957846393", "0.212898025118"}};
    // The figures can be followed by hand: each new x is the old x plus the old y, as in -0.23 -
    // 0.123544983695 = -0.353544983695.
    MapPoint p{0.0, params.start};
    for (const auto& e : expected) {
        p = iterateVirethMap(p.x, p.y);
        EXPECT_EQ(twelveDigits(p.x), e.x);
        EXPECT_EQ(twelveDigits(p.y), e.y);
    }
}

// Iteration n paints in colour n + 1. The total of three shows that nothing else was touched, and
// the x left behind is that of the third iteration.
TEST_F(PatternDrawingTest, FirstIterationsPaintTheirPixelsInColours2To4) {
    onlyTheFirstPass(3);
    const int passes = drawPatternByPasses();
    EXPECT_EQ(screen.attributeAt(264, 276), 2);
    EXPECT_EQ(screen.attributeAt(234, 301), 3);
    EXPECT_EQ(screen.attributeAt(251, 320), 4);
    EXPECT_EQ(paintedPixels(), 3);
    EXPECT_EQ(twelveDigits(state.x), "-0.283957846393");
    EXPECT_EQ(passes, 1);
}

// Row 320 is where the third point falls, at (251, 320). That pixel must keep the rule's colour 9,
// while the first two points, on rows 276 and 301, are painted as usual.
TEST_F(PatternDrawingTest, APointOnTheChequesRuleLeavesItAlone) {
    screen.setWindow(0, 0, 639, 479); // pixel coordinates, to draw the rule along row 320
    screen.drawLine(kAreaLeft, 320, kAreaRight, 320, 9);
    setPatternWindow(screen, details, params);
    onlyTheFirstPass(3);
    drawPattern(screen, params, state);
    EXPECT_EQ(screen.attributeAt(264, 276), 2);
    EXPECT_EQ(screen.attributeAt(234, 301), 3);
    EXPECT_EQ(screen.attributeAt(251, 320), 9);
}

// Each pass begins again from y = a, with x carried over from the pass before.
TEST_F(PatternDrawingTest, EachPassStartsItsYAtTheSweepValue) {
    // Room for two passes: y starts near -0.23, then near -0.2292, and one more such step would
    // pass the end at about -0.229.
    params.end = params.start + 0.001;
    params.iterations = 1;
    const int passes = drawPatternByPasses();
    EXPECT_EQ(passes, 2);
    // The comparison is exact, so the second sweep value is written in full. Its x is about
    // -0.4592; had y carried over as well, it would be about -0.3535.
    double firstX = iterateVirethMap(0.0, params.start).x;
    EXPECT_EQ(state.x, iterateVirethMap(firstX, -0.22920000002020968).x);
}

TEST_F(PatternDrawingTest, WholeSweepPaintsOnlyGroundInsideTheChequeArea) {
    // Stand-ins for the cheque face: black and light grey lines across the area.
    screen.setWindow(0, 0, 639, 479);
    // Columns 28, 35 and so on to 609, then rows 186, 191 and so on to 396. The rows are drawn
    // second, so crossings hold 9, and ground is left between the lines.
    for (int x = kAreaLeft; x <= kAreaRight; x += 7)
        screen.drawLine(x, kAreaTop, x, kAreaBottom, 8);
    for (int y = kAreaTop; y <= kAreaBottom; y += 5)
        screen.drawLine(kAreaLeft, y, kAreaRight, y, 9);
    // Taken after the lines and before the pattern, so a difference from it is the pattern's work.
    Framebuffer before = screen.pixels();
    setPatternWindow(screen, details, params);

    const int passes = drawPatternByPasses();

    EXPECT_EQ(passes, 851);
    int painted = 0;
    bool coloursSeen[8] = {};
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            int was = before[y * kScreenWidth + x], now = screen.attributeAt(x, y);
            if (now == was) continue;
            ++painted;
            // ASSERT ends the test at the first bad pixel instead of reporting thousands. The
            // colour check must also come before `coloursSeen[now]`, which has room for 0 to 7
            // only.
            ASSERT_EQ(was, 0) << "(" << x << ", " << y << ") was not ground";
            ASSERT_TRUE(insideChequeArea(x, y)) << "(" << x << ", " << y << ")";
            ASSERT_TRUE(x >= 77 && x <= 562) << "(" << x << ", " << y << ")";
            ASSERT_TRUE(now >= 1 && now <= 7) << "(" << x << ", " << y << ") is " << now;
            coloursSeen[now] = true;
        }
    }
    EXPECT_GT(painted, 1000);
    for (int colour = 1; colour <= 7; ++colour) EXPECT_TRUE(coloursSeen[colour]) << colour;
    // The cheque-area viewport stays: a point above the area now lies outside it.
    EXPECT_EQ(screen.pointColour(0.0f, -0.81f), -1);
    // This point is the area's top left pixel, (28, 186), where two of the lines cross, so it
    // still reads 9.
    EXPECT_EQ(screen.pointColour(-1.2f, -0.8f), before[kAreaTop * kScreenWidth + kAreaLeft]);
}

TEST_F(PatternDrawingTest, XCarriesIntoTheNextChequeAndOnlyX) {
    drawPattern(screen, params, state);
    Framebuffer first = screen.pixels();
    double xAfterFirst = state.x;
    screen.clear();
    drawPattern(screen, params, state);
    EXPECT_NE(screen.pixels(), first);

    // A fresh screen given nothing but the x of the first drawing must repeat the second one pixel
    // for pixel; other state carried over would show as a difference.
    HeadlessDevice otherDevice;
    Screen other(otherDevice);
    other.setMode();
    setPatternWindow(other, details, params);
    PatternState carried{xAfterFirst};
    drawPattern(other, params, carried);
    EXPECT_EQ(other.pixels(), screen.pixels());
    EXPECT_EQ(carried.x, state.x);
}

// The number of passes depends on the range alone, so it is the 851 of the whole sweep even when
// no pass iterates.
TEST_F(PatternDrawingTest, NoIterationsLeaveXAndTheScreenAlone) {
    params.iterations = 0;
    state.x = 0.375;
    const int passes = drawPatternByPasses();
    EXPECT_EQ(state.x, 0.375);
    EXPECT_EQ(paintedPixels(), 0);
    EXPECT_EQ(passes, 851);
}

TEST_F(PatternDrawingTest, StartAndEndBothZeroMakeOnePass) {
    params.start = params.end = 0;
    params.iterations = 9;
    const int passes = drawPatternByPasses();
    EXPECT_EQ(passes, 1);
    // An upper limit only, since several iterations may land on one pixel or outside the area.
    EXPECT_LE(paintedPixels(), 9);
}

// The colour is the remainder of the counter by 7, plus 1: 6 gives 7, 7 gives 1 and 8 gives 2
// again. Colour 0, the ground, never comes up.
TEST(VirethColour, RunsFrom2To7Then1OnTheWholeCounter) {
    const int expected[30] = {2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 1, 2,
                              3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3};
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(virethColour(single(i)), expected[i - 1]) << i;
}

} // namespace

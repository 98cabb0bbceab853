/*
 * Checks how Screen turns drawing calls into pixels, by drawing through a headless device and
 * reading attributes back. Coordinates pass through two settings: the logical window, if one is
 * set, is stretched over the viewport, and the viewport places and clips the result on the 640 by
 * 480 screen. The fixture sets the graphics mode before each of its tests, as drawing is refused
 * without one. Drawing calls and pointColour go through that mapping, while attributeAt and the
 * attribute counts use absolute screen pixels, which makes them an independent check. Two further
 * tests hold plotOnGround to the behaviour of pointColour followed by plot.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Corners in absolute screen pixels, both inclusive: 28 to 611 is 584 columns and 186 to 398 is
// 213 rows.
struct ViewportCase {
    int left, top, right, bottom;
};

// GoogleTest builds a new fixture for each test, so each starts with its own device and screen and
// no window, viewport or pixels carry over.
class ScreenGraphics : public ::testing::Test, protected HeadlessScreen {
  protected:
    void SetUp() override { screen.setMode(); }

    // The logical window the program draws its cheques in.
    void setChequeWindow() { screen.setWindow(-1.2f, -0.8f, 1.2f, 0.8f); }

    // Counts over the whole screen, whatever the viewport, so stray pixels outside it are counted
    // too.
    int countAttribute(int attribute) const {
        int count = 0;
        for (auto a : screen.pixels()) count += a == attribute;
        return count;
    }
};

TEST_F(ScreenGraphics, SetModeStartsFromABlankStandardScreen) {
    // Pixels, palette, viewport, window, cursor and text colour are all moved off their defaults
    // first; otherwise the checks after the second setMode could pass without it resetting
    // anything.
    screen.fillBox(0, 0, 639, 479, 7);
    screen.setPalette(0, 30, 30, 30);
    screen.setViewport(28, 186, 611, 398);
    setChequeWindow();
    screen.locate(5, 5);
    screen.setTextColour(3);

    screen.setMode();

    EXPECT_EQ(countAttribute(0), kScreenWidth * kScreenHeight);
    EXPECT_EQ(screen.palette()[0], (Rgb6{0, 0, 0}));
    // Levels run from 0 to 63. Attribute 6 is the standard brown, with green at half the level of
    // red.
    EXPECT_EQ(screen.palette()[6], (Rgb6{42, 21, 0}));
    EXPECT_EQ(screen.palette()[9], (Rgb6{21, 21, 63}));
    EXPECT_EQ(screen.palette()[15], (Rgb6{63, 63, 63}));
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    // Whole-screen viewport and no window: coordinates are pixels again.
    screen.plot(639, 479, 4);
    EXPECT_EQ(screen.attributeAt(639, 479), 4);
    EXPECT_EQ(screen.toLogicalX(100), 100);
    // Text colour back to white.
    screen.printText("\xDB"); // the full block, at row 1, column 1
    EXPECT_EQ(screen.attributeAt(0, 0), 15);
}

// The window is set once and the viewport changed twice after it, so setViewport has to keep the
// window and refit it. The smaller y, -0.8, belongs to the top row: logical y grows downwards
// here.
TEST_F(ScreenGraphics, WindowCornersLandOnViewportCorners) {
    setChequeWindow();
    for (ViewportCase v : {ViewportCase{28, 186, 611, 398}, ViewportCase{0, 0, 639, 479}}) {
        screen.setViewport(v.left, v.top, v.right, v.bottom);
        screen.plot(-1.2f, -0.8f, 1);
        screen.plot(1.2f, 0.8f, 2);
        EXPECT_EQ(screen.attributeAt(v.left, v.top), 1) << v.left;
        EXPECT_EQ(screen.attributeAt(v.right, v.bottom), 2) << v.left;
    }
}

// Every pixel of the viewport, converted to logical coordinates and drawn at, is hit.
TEST_F(ScreenGraphics, LogicalCoordinatesOfEveryPixelMapBackOntoIt) {
    setChequeWindow();
    for (ViewportCase v : {ViewportCase{0, 0, 639, 479}, ViewportCase{28, 186, 611, 398}}) {
        screen.setViewport(v.left, v.top, v.right, v.bottom);
        int misses = 0;
        for (int q = 0; q <= v.bottom - v.top; ++q) {
            for (int p = 0; p <= v.right - v.left; ++p) {
                // toLogicalX and toLogicalY take pixels counted from the viewport's corner, while
                // attributeAt below needs the corner added back.
                single x = screen.toLogicalX(single(p)), y = screen.toLogicalY(single(q));
                screen.plot(x, y, 5);
                misses += screen.attributeAt(v.left + p, v.top + q) != 5;
                misses += screen.pointColour(x, y) != 5;
                // Back to the ground colour, so that a later pixel cannot pass on a 5 left by an
                // earlier one and the screen is blank for the next viewport.
                screen.plot(x, y, 0);
            }
        }
        EXPECT_EQ(misses, 0) << "viewport starting at " << v.left << "," << v.top;
        EXPECT_EQ(countAttribute(0), kScreenWidth * kScreenHeight);
    }
}

TEST_F(ScreenGraphics, WithoutAWindowLogicalIsPixelFromTheViewportOrigin) {
    screen.setViewport(28, 186, 611, 398);
    EXPECT_EQ(screen.toLogicalX(17.0f), 17.0f);
    EXPECT_EQ(screen.toLogicalY(3.5f), 3.5f);
    screen.plot(0, 0, 3);
    screen.plot(2.5f, 3.5f, 4); // halves to even: pixel 2, 4 from the origin
    EXPECT_EQ(screen.attributeAt(28, 186), 3);
    // The viewport's corner is added after rounding: 28 + 2 = 30 and 186 + 4 = 190.
    EXPECT_EQ(screen.attributeAt(30, 190), 4);
}

// Swapped corners are put in order and do not mirror the picture: the smaller logical x and y
// still land on the left and top.
TEST_F(ScreenGraphics, WindowAndViewportCornersMayComeInAnyOrder) {
    screen.setWindow(1.2f, 0.8f, -1.2f, -0.8f);
    screen.setViewport(611, 398, 28, 186);
    screen.plot(-1.2f, -0.8f, 1);
    EXPECT_EQ(screen.attributeAt(28, 186), 1);
}

TEST_F(ScreenGraphics, LinesIncludeBothEndsAndBoxesTheirEdges) {
    screen.drawLine(10, 10, 20, 15, 3);
    EXPECT_EQ(screen.attributeAt(10, 10), 3);
    EXPECT_EQ(screen.attributeAt(20, 15), 3);
    EXPECT_EQ(countAttribute(3), 11); // one pixel per column of the longer axis

    screen.drawLine(5, 40, 5, 40, 6); // a single point
    EXPECT_EQ(screen.attributeAt(5, 40), 6);

    screen.drawBox(100, 100, 110, 105, 4);
    // The box is 11 pixels wide and 6 high: two full rows of 11, and two sides of 4 between them
    // so that the corners are not counted twice, 30 in all.
    EXPECT_EQ(countAttribute(4), 2 * 11 + 2 * 4);
    EXPECT_EQ(screen.attributeAt(110, 105), 4);
    EXPECT_EQ(screen.attributeAt(105, 102), 0);

    screen.fillBox(210, 205, 200, 200, 2); // corners in any order, inclusive
    EXPECT_EQ(countAttribute(2), 11 * 6);
}

TEST_F(ScreenGraphics, DrawingIsClippedToTheViewport) {
    screen.setViewport(100, 100, 199, 149);
    screen.drawLine(-50, 10, 300, 10, 1); // relative to the viewport's corner
    screen.fillBox(-1000, -1000, 1000, 1000, 2);
    // Inside the screen but outside the viewport: 100 + 150 is column 250, past the last column,
    // 199.
    screen.plot(150, 10, 3);
    screen.setViewport(0, 0, 639, 479);
    EXPECT_EQ(countAttribute(2), 100 * 50);
    // The fill came after the line and covered its visible part, so any 1 left would lie outside
    // the viewport, as would any 3.
    EXPECT_EQ(countAttribute(1) + countAttribute(3), 0);
    EXPECT_EQ(screen.attributeAt(99, 100), 0);
    EXPECT_EQ(screen.attributeAt(200, 149), 0);
}

TEST_F(ScreenGraphics, PointColourIsMinusOneOutsideTheViewport) {
    screen.fillBox(0, 0, 639, 479, 7);
    screen.setViewport(28, 186, 611, 398);
    EXPECT_EQ(screen.pointColour(0, 0), 7);
    // The last pixel inside, 611 - 28 = 583 and 398 - 186 = 212; one further either way gives -1
    // below.
    EXPECT_EQ(screen.pointColour(583, 212), 7);
    EXPECT_EQ(screen.pointColour(-1, 0), -1);
    EXPECT_EQ(screen.pointColour(0, -1), -1);
    EXPECT_EQ(screen.pointColour(584, 0), -1);
    EXPECT_EQ(screen.pointColour(0, 213), -1);
}

// plotOnGround maps once what pointColour and plot each map: the same answers, pixels and
// row versions as the two calls, over points in and around the cheque area.
TEST(ScreenPlotOnGround, DoesWhatPointColourThenPlotDo) {
    HeadlessDevice twoCallsDevice, oneCallDevice;
    Screen twoCalls(twoCallsDevice), oneCall(oneCallDevice);
    // A fixed seed repeats the same points on every run. The ranges reach past the window's 1.2
    // and 0.8, so some points fall outside the viewport.
    std::mt19937 random(5);
    std::uniform_real_distribution<single> x(-1.4f, 1.4f), y(-0.95f, 0.95f);
    for (Screen* screen : {&twoCalls, &oneCall}) {
        screen->setMode();
        // Drawn before the window and viewport are set, while coordinates are still screen pixels.
        // Attribute 8 is not ground, so points on these rules must be left alone.
        for (int row = 190; row < 398; row += 16) screen->fillBox(0, row, 639, row + 2, 8); // rules
        screen->setWindow(-1.2f, -0.8f, 1.2f, 0.8f);
        screen->setViewport(28, 186, 611, 398);
    }
    int mismatches = 0, painted = 0, outside = 0;
    for (int pass = 0; pass < 200; ++pass) {
        for (int i = 0; i < 100; ++i) {
            single px = x(random), py = y(random);
            // Colours 1 to 7: never 0, which would leave the pixel looking unpainted, and never
            // the 8 of the rules.
            int colour = 1 + i % 7;
            int found = twoCalls.pointColour(px, py);
            if (found == 0) twoCalls.plot(px, py, colour);
            mismatches += oneCall.plotOnGround(px, py, colour) != found;
            painted += found == 0;
            outside += found == -1;
        }
        Picture two = twoCalls.picture(), one = oneCall.picture();
        // Compared after every 100 points, so a row marked as changed by one way and not by the
        // other shows up even where the pixels agree.
        mismatches += two.rowVersions != one.rowVersions || two.version != one.version;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(twoCalls.pixels() == oneCall.pixels());
    EXPECT_GT(painted, 1000);
    EXPECT_GT(outside, 100);
    EXPECT_GT(20000 - painted - outside, 1000); // points on pixels already painted
}

TEST(ScreenPlotOnGround, RefusesWhatPointColourAndPlotRefuse) {
    for (auto call : std::initializer_list<std::function<void(Screen&)>>{
             [](Screen& s) { s.plotOnGround(0, 0, 1); },           // no graphics mode yet
             [](Screen& s) { s.setMode(); s.plotOnGround(0, 0, 16); }, // a colour out of range
             [](Screen& s) { s.setMode(); s.plotOnGround(40000.0f, 0, 1); }}) { // off 16 bits
        HeadlessScreen h;
        // Each call gets a new screen with no mode set, which is why the last two set it
        // themselves.
        EXPECT_EQ(endStatusOf(h.screen, [&] { call(h.screen); }), 1);
    }
    // A colour out of range is not looked at where nothing is painted, as plot is not called.
    HeadlessScreen h;
    h.screen.setMode();
    // Puts an 8 on the single pixel at the origin. The same call with colour 16 was refused above
    // on a blank screen, where it would have painted.
    h.screen.fillBox(0, 0, 0, 0, 8);
    EXPECT_EQ(h.screen.plotOnGround(0, 0, 16), 8);
    EXPECT_EQ(h.screen.plotOnGround(-1, 0, 16), -1);
}

TEST_F(ScreenGraphics, ClearFillsOnlyTheViewport) {
    screen.fillBox(0, 0, 639, 479, 8);
    screen.setViewport(28, 186, 611, 398);
    screen.clear();
    // The viewport's 584 columns by 213 rows; the two pixels checked below lie one column and one
    // row outside it.
    EXPECT_EQ(countAttribute(0), 584 * 213);
    EXPECT_EQ(screen.attributeAt(27, 186), 8);
    EXPECT_EQ(screen.attributeAt(611, 399), 8);
}

TEST_F(ScreenGraphics, PaletteChangesRecolourWithoutTouchingPixels) {
    screen.plot(3, 3, 5);
    // Read after the plot, so that the step of one below belongs to the palette change alone.
    std::uint64_t version = screen.picture().version;
    screen.setPalette(5, 63, 0, 12);
    EXPECT_EQ(screen.palette()[5], (Rgb6{63, 0, 12}));
    EXPECT_EQ(screen.attributeAt(3, 3), 5);
    EXPECT_EQ(screen.picture().version, version + 1); // the new colour is to be shown
}

} // namespace

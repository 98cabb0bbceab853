#include "test_support.h"

#include <gtest/gtest.h>

namespace {

struct ViewportCase {
    int left, top, right, bottom;
};

class ScreenGraphics : public ::testing::Test, protected HeadlessScreen {
  protected:
    void SetUp() override { screen.setMode(); }

    // The logical window the program draws its cheques in.
    void setChequeWindow() { screen.setWindow(-1.2f, -0.8f, 1.2f, 0.8f); }

    int countAttribute(int attribute) const {
        int count = 0;
        for (auto a : screen.pixels()) count += a == attribute;
        return count;
    }
};

TEST_F(ScreenGraphics, SetModeStartsFromABlankStandardScreen) {
    screen.fillBox(0, 0, 639, 479, 7);
    screen.setPalette(0, 30, 30, 30);
    screen.setViewport(28, 186, 611, 398);
    setChequeWindow();
    screen.locate(5, 5);
    screen.setTextColour(3);

    screen.setMode();

    EXPECT_EQ(countAttribute(0), kScreenWidth * kScreenHeight);
    EXPECT_EQ(screen.palette()[0], (Rgb6{0, 0, 0}));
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
                single x = screen.toLogicalX(single(p)), y = screen.toLogicalY(single(q));
                screen.plot(x, y, 5);
                misses += screen.attributeAt(v.left + p, v.top + q) != 5;
                misses += screen.pointColour(x, y) != 5;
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
    EXPECT_EQ(screen.attributeAt(30, 190), 4);
}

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
    screen.plot(150, 10, 3);
    screen.setViewport(0, 0, 639, 479);
    EXPECT_EQ(countAttribute(2), 100 * 50);
    EXPECT_EQ(countAttribute(1) + countAttribute(3), 0);
    EXPECT_EQ(screen.attributeAt(99, 100), 0);
    EXPECT_EQ(screen.attributeAt(200, 149), 0);
}

TEST_F(ScreenGraphics, PointColourIsMinusOneOutsideTheViewport) {
    screen.fillBox(0, 0, 639, 479, 7);
    screen.setViewport(28, 186, 611, 398);
    EXPECT_EQ(screen.pointColour(0, 0), 7);
    EXPECT_EQ(screen.pointColour(583, 212), 7);
    EXPECT_EQ(screen.pointColour(-1, 0), -1);
    EXPECT_EQ(screen.pointColour(0, -1), -1);
    EXPECT_EQ(screen.pointColour(584, 0), -1);
    EXPECT_EQ(screen.pointColour(0, 213), -1);
}

TEST_F(ScreenGraphics, ClearFillsOnlyTheViewport) {
    screen.fillBox(0, 0, 639, 479, 8);
    screen.setViewport(28, 186, 611, 398);
    screen.clear();
    EXPECT_EQ(countAttribute(0), 584 * 213);
    EXPECT_EQ(screen.attributeAt(27, 186), 8);
    EXPECT_EQ(screen.attributeAt(611, 399), 8);
}

TEST_F(ScreenGraphics, PaletteChangesRecolourWithoutTouchingPixels) {
    screen.plot(3, 3, 5);
    long shown = device.presents;
    screen.setPalette(5, 63, 0, 12);
    EXPECT_EQ(screen.palette()[5], (Rgb6{63, 0, 12}));
    EXPECT_EQ(screen.attributeAt(3, 3), 5);
    EXPECT_EQ(screen.pollKey(), "");
    EXPECT_EQ(device.presents, shown + 1); // the new colour is shown
}

} // namespace

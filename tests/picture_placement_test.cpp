#include "devices/wayland/picture_placement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An output of `pixels` wide and high, shown at `scale` 120ths, with the window on all of
// it (full screen: as many units as cover it).
struct ScaleCase {
    const char* name;
    int scale;
    int widthPixels, heightPixels;
    int expectedPictureScale;
};

int unitsFor(int pixels, int scale) {
    return int(std::lround(double(pixels) * kWholeScale / scale));
}
double pixelsOf(int units, int scale) {
    return double(units) * scale / kWholeScale;
}

TEST(PicturePlacement, ShowsTheBufferOnePixelToAnOutputPixelAtAnyScale) {
    const ScaleCase cases[] = {
        {"scale 1, 1280 x 1024", 120, 1280, 1024, 2},
        {"scale 1.25, 1920 x 1080", 150, 1920, 1080, 2},
        {"scale 1.5, 1920 x 1080", 180, 1920, 1080, 2},
        {"scale 1.75, 2560 x 1440", 210, 2560, 1440, 3},
        {"scale 2, 3840 x 2160", 240, 3840, 2160, 4},
        {"scale 2.25, 3840 x 2160", 270, 3840, 2160, 4},
        {"scale 3, 2560 x 1600", 360, 2560, 1600, 3},
        {"scale 1.75, 1366 x 768", 210, 1366, 768, 1},
    };
    for (const ScaleCase& c : cases) {
        const int width = unitsFor(c.widthPixels, c.scale),
                  height = unitsFor(c.heightPixels, c.scale);
        const PicturePlacement p = placePicture(width, height, c.scale);
        SCOPED_TRACE(c.name);
        // The largest whole scale the output's pixels hold, drawn into the buffer.
        EXPECT_EQ(p.pictureScale, c.expectedPictureScale);
        EXPECT_GE(p.bufferWidth, 640 * p.pictureScale);
        EXPECT_GE(p.bufferHeight, 480 * p.pictureScale);
        // The units it is shown on are as many output pixels as the buffer has, to within
        // the compositor's rounding: it has nothing to enlarge or shrink.
        EXPECT_NEAR(pixelsOf(p.width, c.scale), p.bufferWidth, 0.5);
        EXPECT_NEAR(pixelsOf(p.height, c.scale), p.bufferHeight, 0.5);
        // The black beyond the picture is less than one unit.
        EXPECT_LT(p.bufferWidth - 640 * p.pictureScale, pixelsOf(1, c.scale) + 0.5);
        EXPECT_LT(p.bufferHeight - 480 * p.pictureScale, pixelsOf(1, c.scale) + 0.5);
        // In the middle of the window, inside it.
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.x + p.width, width);
        EXPECT_LE(p.y + p.height, height);
        EXPECT_LE(std::abs((width - p.width) - 2 * p.x), 1);
        EXPECT_LE(std::abs((height - p.height) - 2 * p.y), 1);
    }
}

TEST(PicturePlacement, AWindowTooSmallForThePictureGetsItShrunkInside) {
    const PicturePlacement p = placePicture(400, 240, 180);
    EXPECT_EQ(p.pictureScale, 1);
    EXPECT_EQ(p.bufferWidth, 640);
    EXPECT_EQ(p.bufferHeight, 480);
    EXPECT_EQ(p.width * 3, p.height * 4) << "its shape kept";
    EXPECT_EQ(p.height, 240) << "as large as fits";
    EXPECT_EQ(p.x, (400 - p.width) / 2);
    EXPECT_EQ(p.y, 0);
}

} // namespace

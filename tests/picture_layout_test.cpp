/*
 * Checks how the 640 x 480 picture is scaled and centred on outputs of various sizes, running one
 * test body over a table of named cases.
 */
#include "devices/common/picture_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct LayoutCase {
    const char* name;
    int width, height;
    // 0 means that not even one whole copy fits, and the picture is shrunk instead.
    int scale;
    OutputRect picture;
};

// GoogleTest finds this overload by argument type and shows the case's name in place of its raw
// bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureLayout : public ::testing::TestWithParam<LayoutCase> {};

// For 1920 x 1080 the width holds 3 pictures but the height only 2, so the scale is 2 and the
// margins are (1920 - 1280) / 2 = 320 and (1080 - 960) / 2 = 60.
TEST_P(PictureLayout, LargestWholeScaleCentred) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(largestWholeScale(c.width, c.height), c.scale);
    EXPECT_EQ(centredPicture(c.width, c.height), c.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, PictureLayout,
    ::testing::Values(LayoutCase{"ExactFit", 640, 480, 1, {0, 0, 640, 480}},
                      LayoutCase{"SxgaScreen", 1280, 1024, 2, {0, 32, 1280, 960}},
                      LayoutCase{"FullHd", 1920, 1080, 2, {320, 60, 1280, 960}},
                      LayoutCase{"FourK", 3840, 2160, 4, {640, 120, 2560, 1920}},
                      LayoutCase{"HighDpiWindow", 2560, 1920, 4, {0, 0, 2560, 1920}},
                      LayoutCase{"OnePixelShort", 1279, 960, 1, {319, 240, 640, 480}},
                      LayoutCase{"OddMargins", 701, 501, 1, {30, 10, 640, 480}},
                      LayoutCase{"TallWindow", 700, 2000, 1, {30, 760, 640, 480}},
                      // Smaller than the picture: shrunk to fit, still 4:3 and centred.
                      LayoutCase{"Narrow", 320, 480, 0, {0, 120, 320, 240}},
                      LayoutCase{"Short", 800, 240, 0, {240, 0, 320, 240}},
                      LayoutCase{"Nothing", 0, 0, 0, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

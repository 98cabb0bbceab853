#include "devices/common/changed_tiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

void PrintTo(const PictureRect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

const PictureRect kWhole{0, 0, kScreenWidth, kScreenHeight};

// A picture kept as the screen keeps it: every pixel set stamps its row with a new version.
struct Pictures {
    std::unique_ptr<Framebuffer> pixels = std::make_unique<Framebuffer>();
    Palette palette{};
    RowVersions rowVersions{};
    std::uint64_t version = 0;
    ShownPicture shown;

    void set(int x, int y, std::uint8_t attribute) {
        setUnstamped(x, y, attribute);
        rowVersions[y] = ++version;
    }
    void setUnstamped(int x, int y, std::uint8_t attribute) {
        (*pixels)[y * kScreenWidth + x] = attribute;
    }
    std::vector<PictureRect> changes() {
        return shown.takeChanges(*pixels, palette, rowVersions, version);
    }
};

// Pixels set after a first present: the tiles the next present must send.
struct TileCase {
    const char* name;
    std::vector<std::pair<int, int>> points;
    std::vector<PictureRect> changes;
};

void PrintTo(const TileCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangedTiles : public ::testing::TestWithParam<TileCase> {};

TEST_P(ChangedTiles, OnlyTheTilesThatChanged) {
    const TileCase& c = GetParam();
    Pictures p;
    ASSERT_EQ(p.changes(), std::vector<PictureRect>{kWhole}); // the first present: all of it
    for (auto [x, y] : c.points) p.set(x, y, 4);
    EXPECT_EQ(p.changes(), c.changes);
    EXPECT_TRUE(p.changes().empty()) << "the same picture again sends nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Points, ChangedTiles,
    ::testing::Values(
        TileCase{"Nothing", {}, {}}, TileCase{"OnePixel", {{100, 200}}, {{96, 200, 8, 8}}},
        TileCase{"TileCorners", {{0, 0}, {639, 479}}, {{0, 0, 8, 8}, {632, 472, 8, 8}}},
        // Neighbours in a tile row join; a gap of one tile parts them.
        TileCase{"NeighboursJoin", {{7, 5}, {8, 5}, {23, 5}}, {{0, 0, 24, 8}}},
        TileCase{"AGapParts", {{0, 5}, {16, 5}}, {{0, 0, 8, 8}, {16, 0, 8, 8}}},
        // Tiles above each other stay apart: a pass's points are scattered.
        TileCase{"AboveEachOther", {{20, 7}, {20, 8}}, {{16, 0, 8, 8}, {16, 8, 8, 8}}},
        TileCase{"ScatteredPoints",
                 {{77, 190}, {300, 250}, {562, 398}},
                 {{72, 184, 8, 8}, {296, 248, 8, 8}, {560, 392, 8, 8}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only rows stamped since the last present are looked at, and a stamped row that holds
// what was shown sends nothing.
TEST(ChangedTilesRows, OnlyRowsNewerThanTheShownPictureAreCompared) {
    Pictures p;
    p.changes();
    p.setUnstamped(10, 10, 4); // not stamped: not looked at
    p.set(300, 300, 0);        // stamped, but the same attribute as shown
    EXPECT_TRUE(p.changes().empty());
    p.set(10, 10, 4); // now stamped: the pixel set before shows with it
    EXPECT_EQ(p.changes(), (std::vector<PictureRect>{{8, 8, 8, 8}}));
}

TEST(ChangedTilesWhole, APaletteChangeSendsEverything) {
    Pictures p;
    p.changes();
    p.palette[3] = {63, 0, 0};
    EXPECT_EQ(p.changes(), std::vector<PictureRect>{kWhole});
    EXPECT_TRUE(p.changes().empty());
}

TEST(ChangedTilesWhole, ForgetSendsEverythingOnce) {
    Pictures p;
    p.changes();
    p.shown.forget(); // an expose or a resize
    EXPECT_EQ(p.changes(), std::vector<PictureRect>{kWhole});
    EXPECT_TRUE(p.changes().empty());
}

// A pixel changed and changed back between two presents shows nothing new.
TEST(ChangedTilesWhole, APixelChangedBackIsNoChange) {
    Pictures p;
    p.changes();
    p.set(10, 10, 7);
    p.set(10, 10, 0);
    EXPECT_TRUE(p.changes().empty());
}

} // namespace

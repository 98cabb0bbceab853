/*
 * Finds what to redraw by comparing the new picture with a private copy of the last one taken. Row
 * versions rule out untouched rows cheaply, a comparison of the whole row rules out those
 * rewritten with the same pixels, and only then are tiles compared. The copy is brought up to date
 * along the way, so each change is reported once and the caller has to show every rectangle it
 * gets.
 */
#include "devices/common/changed_tiles.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kTileColumns = kScreenWidth / kTileSize;
constexpr int kTileRows = kScreenHeight / kTileSize;
static_assert(kTileColumns * kTileSize == kScreenWidth && kTileRows * kTileSize == kScreenHeight);
} // namespace

std::vector<PictureRect> ShownPicture::takeChanges(const Framebuffer& pixels,
                                                   const Palette& palette,
                                                   const RowVersions& rowVersions,
                                                   std::uint64_t version) {
    // The old version is kept for the row test below; the new one is stored first so that the
    // whole-picture return records it too.
    const std::uint64_t shownVersion = version_;
    version_ = version;
    if (!valid_ || palette != palette_) {
        shown_ = pixels;
        palette_ = palette;
        valid_ = true;
        return {{0, 0, kScreenWidth, kScreenHeight}};
    }
    std::vector<PictureRect> changes;
    for (int tileRow = 0; tileRow < kTileRows; ++tileRow) {
        bool changed[kTileColumns] = {};
        for (int y = tileRow * kTileSize; y < (tileRow + 1) * kTileSize; ++y) {
            if (rowVersions[y] <= shownVersion) continue; // untouched since it was shown
            const std::uint8_t* now = &pixels[y * kScreenWidth];
            std::uint8_t* before = &shown_[y * kScreenWidth];
            if (std::memcmp(now, before, kScreenWidth) == 0) continue;
            for (int column = 0; column < kTileColumns; ++column) {
                int offset = column * kTileSize;
                if (std::memcmp(now + offset, before + offset, kTileSize) != 0)
                    changed[column] = true;
            }
            // Only after the tile comparison, which still needs the old row.
            std::memcpy(before, now, kScreenWidth);
        }
        // Joins runs of changed tiles: columns 3 and 4 alone give one rectangle at x 24, 16 wide.
        for (int column = 0; column < kTileColumns;) {
            if (!changed[column]) {
                ++column;
                continue;
            }
            int end = column;
            while (end < kTileColumns && changed[end]) ++end;
            changes.push_back(
                {column * kTileSize, tileRow * kTileSize, (end - column) * kTileSize, kTileSize});
            column = end;
        }
    }
    return changes;
}

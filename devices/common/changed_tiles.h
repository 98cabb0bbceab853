#pragma once
// Which parts of the picture changed since it was last shown, so a present converts,
// scales and sends only those. The picture is cut into 8 x 8 tiles and compared with
// a copy of what was shown: a pass changes a few scattered pixels, and a bounding box
// around them would cover most of the cheque. 8 x 8 tiles cost a third less to draw
// than 16 x 16 ones; 4 x 4 tiles cost more again, in the number of rectangles sent.
#include "display/device.h"

#include <vector>

struct PictureRect {
    int x, y, width, height; // in picture pixels
    bool operator==(const PictureRect&) const = default;
};

inline constexpr int kTileSize = 8;

class ShownPicture {
  public:
    // The changed tiles as rectangles, neighbouring tiles of a tile row joined into one;
    // the whole picture the first time, after forget() or when the palette changed.
    // Only rows whose version is newer than the last one taken are compared. Afterwards
    // the copy holds this picture, of this version.
    std::vector<PictureRect> takeChanges(const Framebuffer& pixels, const Palette& palette,
                                         const RowVersions& rowVersions, std::uint64_t version);
    // The window lost what it showed: the next takeChanges() returns everything.
    void forget() { valid_ = false; }

  private:
    Framebuffer shown_{};
    Palette palette_{};
    std::uint64_t version_ = 0; // of the picture last taken
    bool valid_ = false;
};

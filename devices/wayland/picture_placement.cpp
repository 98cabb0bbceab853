#include "devices/wayland/picture_placement.h"

#include "devices/common/picture_layout.h"
#include "display/device.h"

#include <algorithm>
#include <cmath>

PicturePlacement placePicture(int width, int height, int scale) {
    auto toPixels = [&](int units) {
        return int(std::lround(double(units) * scale / kWholeScale));
    };
    // The fewest units that cover `pixels` output pixels.
    auto covering = [&](int pixels) {
        return std::max(1, int(std::ceil(double(pixels) * kWholeScale / scale)));
    };
    const int pictureScale = largestWholeScale(toPixels(width), toPixels(height));
    PicturePlacement p{std::max(1, pictureScale), kScreenWidth, kScreenHeight, 0, 0, 0, 0};
    if (pictureScale == 0) { // too small for whole pixels: the compositor shrinks it to fit
        OutputRect fitted = centredPicture(width, height);
        p.width = std::max(1, fitted.width);
        p.height = std::max(1, fitted.height);
    } else {
        p.width = covering(kScreenWidth * pictureScale);
        p.height = covering(kScreenHeight * pictureScale);
        // As many buffer pixels as the compositor shows those units with.
        p.bufferWidth = toPixels(p.width);
        p.bufferHeight = toPixels(p.height);
    }
    p.x = std::max(0, (width - p.width) / 2);
    p.y = std::max(0, (height - p.height) / 2);
    return p;
}

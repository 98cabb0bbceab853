/*
 * Fits the picture into an output by whole-number scaling, or by shrinking when not even scale 1
 * fits.
 */
#include "devices/common/picture_layout.h"

#include "display/device.h"

#include <algorithm>

int largestWholeScale(int width, int height) {
    return std::max(0, std::min(width / kScreenWidth, height / kScreenHeight));
}

OutputRect centredPicture(int width, int height) {
    int scale = largestWholeScale(width, height);
    int pictureWidth = kScreenWidth * scale, pictureHeight = kScreenHeight * scale;
    if (scale == 0) {
        // Too small for whole pixels: the widest 4:3 rectangle that fits.
        pictureWidth = std::min(width, height * kScreenWidth / kScreenHeight);
        // For 500 x 400: the width is min(500, 533) = 500, the height 375, placed at (0, 12).
        pictureHeight = pictureWidth * kScreenHeight / kScreenWidth;
    }
    return {(width - pictureWidth) / 2, (height - pictureHeight) / 2, pictureWidth, pictureHeight};
}

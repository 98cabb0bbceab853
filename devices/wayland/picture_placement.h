#pragma once
// Where the picture goes in a Wayland window, and the buffer that holds it. The buffer
// holds the picture at the largest whole number of output pixels a picture pixel that
// fits the window, drawn by the program; the compositor is asked to show the buffer one
// buffer pixel to an output pixel, through the viewporter, at any output scale (whole, or
// fractional, which the compositor gives in 120ths). It then has nothing to smooth, and
// the picture stays pixel-exact.
struct PicturePlacement {
    int pictureScale;              // buffer pixels a picture pixel, each way
    int bufferWidth, bufferHeight; // the picture in its top left corner, black beyond
    int x, y, width, height;       // the buffer's place in the window, in its units
};

// The compositor's unit for fractional scales: 120 is 1.
inline constexpr int kWholeScale = 120;

// For a window of `width` x `height` units at `scale` 120ths of an output pixel a unit.
PicturePlacement placePicture(int width, int height, int scale);

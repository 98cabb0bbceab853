#pragma once
// Where the 640 x 480 picture goes in a window's drawable area: the largest whole-number
// scale that fits, centred, so every picture pixel is a square of output pixels.
struct OutputRect {
    int x, y, width, height;
    bool operator==(const OutputRect&) const = default;
};

// The largest whole-number scale of 640 x 480 that fits width x height; 0 if none does.
int largestWholeScale(int width, int height);

// The picture's place in an output of width x height pixels, centred. An output smaller
// than 640 x 480 gets the picture shrunk to fit, its shape kept.
OutputRect centredPicture(int width, int height);

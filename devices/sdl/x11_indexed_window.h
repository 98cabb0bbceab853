#pragma once
// X displays whose visual is a colour map (8-bit PseudoColor, say), which SDL can neither
// make a window surface for nor render on: the picture goes out through Xlib instead, as
// an image in the window's own depth, its colours allocated in the colour map. And the
// question of whether an X display can show colour at all.
#include "devices/common/changed_tiles.h"
#include "devices/common/picture_layout.h"
#include "display/device.h"

#include <SDL2/SDL_video.h>

#include <memory>
#include <string>
#include <vector>

// What the X display's default visual is, asked once SDL's video has started; on any
// other window system, a colour display as far as this can tell.
struct DisplayVisual {
    bool showsColour = true;         // false: shades of grey alone (StaticGray, GrayScale)
    unsigned long colourMapId = 0;   // a PseudoColor or StaticColor visual's id, else 0
};
DisplayVisual askDisplayVisual();

class X11IndexedWindow {
  public:
    // Takes over the output of an X window on a colour-map visual; nullptr for any other.
    static std::unique_ptr<X11IndexedWindow> open(SDL_Window* window);
    ~X11IndexedWindow();
    X11IndexedWindow(const X11IndexedWindow&) = delete;
    X11IndexedWindow& operator=(const X11IndexedWindow&) = delete;

    // Shows the changed rectangles of the picture (all of the window when wholeWindow),
    // at the largest whole scale that fits the window's width x height, centred.
    void show(const Framebuffer& pixels, const Palette& palette, const std::vector<PictureRect>& changes,
              bool wholeWindow, int width, int height);
    // "8-bit PseudoColor", for the verbose line.
    std::string describe() const;

  private:
    struct Xlib;
    explicit X11IndexedWindow(std::unique_ptr<Xlib> x);
    void allocateColours(const Palette& palette);
    void freeColours();

    std::unique_ptr<Xlib> x_;
};

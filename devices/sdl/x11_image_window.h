#pragma once
// The window's picture under X on a true-colour (or direct-colour) display, sent as X shared memory images on
// a connection of the program's own. SDL's window surface waits for the server's reply at
// every present, which wakes the program a second time each frame; this connection asks
// only to be told when the server has read an image, and looks for that word at the next
// present, not between frames.
#include "devices/common/given_picture.h"

#include <SDL2/SDL_video.h>

#include <memory>

class X11ImageWindow {
  public:
    // Takes over the output of an X window on a TrueColor or DirectColor visual; nullptr
    // for any other, and where no second connection to its display can be had.
    static std::unique_ptr<X11ImageWindow> open(SDL_Window* window);
    ~X11ImageWindow();
    X11ImageWindow(const X11ImageWindow&) = delete;
    X11ImageWindow& operator=(const X11ImageWindow&) = delete;

    // Shows what changed in the picture, all of it when a redraw is wanted, in a window of
    // width x height pixels.
    void show(GivenPicture& given, int width, int height);

  private:
    struct Xlib;
    explicit X11ImageWindow(std::unique_ptr<Xlib> x);
    std::unique_ptr<Xlib> x_;
};

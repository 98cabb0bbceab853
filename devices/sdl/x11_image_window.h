#pragma once
// The window's picture under X, sent as Xlib images (X shared memory where the server
// offers it) on a connection of the program's own, through the screensaver's presenter:
// the same colours, allocated the same way in a colour map. On a true-colour (or
// direct-colour) display SDL's window surface would wait for the server's reply at every
// present, which wakes the program a second time each frame; this connection asks only to
// be told when the server has read an image, and looks for that word at the next present,
// not between frames. On a colour-map display (8-bit PseudoColor, say) SDL can neither
// make a window surface nor render.
#include "devices/common/given_picture.h"

#include <SDL2/SDL_video.h>

#include <memory>
#include <string>

class X11ImageWindow {
  public:
    // Takes over the output of an X window on a visual that shows colour, its picture made
    // ready for `given`; nullptr on a grey visual, and where no second connection to its
    // display can be had.
    static std::unique_ptr<X11ImageWindow> open(SDL_Window* window, GivenPicture& given);
    ~X11ImageWindow();
    X11ImageWindow(const X11ImageWindow&) = delete;
    X11ImageWindow& operator=(const X11ImageWindow&) = delete;

    // Shows what changed in the picture, all of it when a redraw is wanted, in a window of
    // width x height pixels.
    void show(GivenPicture& given, int width, int height);
    // "X shared-memory images on x11", "Xlib images on an 8-bit PseudoColor display": for
    // the verbose line.
    std::string describe() const;

  private:
    struct Xlib;
    explicit X11ImageWindow(std::unique_ptr<Xlib> x);
    std::unique_ptr<Xlib> x_;
};

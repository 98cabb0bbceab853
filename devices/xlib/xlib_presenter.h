#pragma once
// Shows the picture in an X window through Xlib images in the window's own format: at the
// largest whole scale that fits the window, centred on black; only the tiles that changed
// since the last present are converted and sent. In X shared memory where the server
// offers it: then a present asks the server to say when it has read the image, and the
// image is written again only after that, so a present needs no round trip and the
// program is not woken for a reply between frames. The 16 colours are the 8-bit levels
// the other devices show; on a colour map (8-bit PseudoColor) they are allocated there,
// and when the map has no cell free each is the nearest colour it holds.
#include "devices/common/changed_tiles.h"
#include "devices/common/given_picture.h"
#include "devices/common/picture_layout.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <functional>
#include <vector>

class XlibPresenter {
  public:
    // Draws in `window` of `display`, whose attributes are given. Events read while it
    // waits for the server go to `otherEvent`.
    XlibPresenter(Display* display, Window window, const XWindowAttributes& attributes,
                  std::function<void(const XEvent&)> otherEvent);
    ~XlibPresenter();
    XlibPresenter(const XlibPresenter&) = delete;
    XlibPresenter& operator=(const XlibPresenter&) = delete;

    // The window's size now. A new one is a new place and scale, and a whole redraw.
    void followWindowSize(int width, int height, GivenPicture& given);
    // Whether there is an image to draw into: none for a window too small to show the
    // picture, or of a depth that is not drawn.
    bool hasImage() const { return image_ != nullptr; }
    bool sharesMemory() const { return shmAttached_; }
    // Shows what changed since the last present; all of it, borders too, when a redraw is
    // wanted. Marks what it showed.
    void show(GivenPicture& given);
    // Takes an event read from the display that may be the server's word that it has read
    // the image. Returns whether it was.
    bool takeCompletion(const XEvent& event);

  private:
    bool makeImage();
    void dropImage();
    unsigned long pixelOf(const Rgb6& colour);
    bool setColours(const Palette& palette); // whether they are new
    void freeColours();
    void fillBorders();
    void drawRect(const Framebuffer& pixels, const PictureRect& change, bool last);
    void awaitCompletion();

    Display* display_;
    Window window_;
    Visual* visual_;
    Colormap colormap_;
    bool mapsColours_; // the visual's pixels are cells of a colour map, not channels
    int depth_;
    std::function<void(const XEvent&)> otherEvent_;
    GC gc_ = nullptr;
    int width_ = 0, height_ = 0; // the window's size

    OutputRect place_{}; // where the picture lies in the window
    std::vector<int> sourceColumn_; // for each output column of the picture, its picture column
    XImage* image_ = nullptr;       // the picture at its output size
    XShmSegmentInfo shm_{};
    bool shmAttached_ = false;
    bool shmRefused_ = false; // the server cannot share memory with us (another machine)
    int shmCompletion_ = 0;   // the event type that says the server has read the image
    bool completionAwaited_ = false; // the image's memory is not to be written till it comes
    std::vector<char> imageMemory_;  // without shared memory

    std::uint32_t colours_[kAttributeCount] = {};
    unsigned long black_ = 0; // around the picture
    std::vector<XColor> mapCells_; // what the colour map holds, read when it has no cell free
    std::vector<unsigned long> allocatedColours_; // cells of the window's colour map we hold
    Palette coloursOf_{};
    bool coloursSet_ = false;

    ShownPicture shown_;
};

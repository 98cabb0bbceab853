#include "devices/x11/x11_device.h"

#include "devices/posix/signals.h"
#include "devices/posix/terminal.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

// The last error the server sent about one of our requests. Xlib's own handler would end
// the program; the requests that may fail (a window that went, memory the server cannot
// share) are checked where they are made.
int lastXError = 0;
int noteXError(Display*, XErrorEvent* error) {
    lastXError = error->error_code;
    return 0;
}

[[noreturn]] void endWith(const std::string& line) {
    std::fprintf(stderr, "cheque12: %s\n", line.c_str());
    throw ProgramEnded{1};
}

std::string windowName(const DesktopOptions& options) {
    if (options.target == DrawingTarget::rootWindow) return "the root window";
    char id[32];
    std::snprintf(id, sizeof id, "window 0x%lx", static_cast<unsigned long>(options.windowId));
    return id;
}

// A mask's lowest set bit and how many bits it has, for a TrueColor pixel's channels.
unsigned channel(std::uint8_t level, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0, bits = 0;
    while (!(mask >> shift & 1)) ++shift;
    while (mask >> (shift + bits) & 1) ++bits;
    unsigned most = (1u << bits) - 1;
    return level * most / 63 << shift; // as the other devices show the levels
}

bool nativeByteOrderIsLsbFirst() {
    const std::uint16_t one = 1;
    std::uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

} // namespace

X11Device::X11Device(const DesktopOptions& options) : options_(options) {
    installTerminationHandlers();
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        const char* name = std::getenv("DISPLAY");
        endWith(std::string("cannot open the X display ") + (name && *name ? name : "(DISPLAY is not set)"));
    }
    XSetErrorHandler(noteXError);
    window_ = options.target == DrawingTarget::rootWindow ? DefaultRootWindow(display_)
                                                          : Window(options.windowId);
    XWindowAttributes attributes{};
    lastXError = 0;
    Status found = XGetWindowAttributes(display_, window_, &attributes);
    XSync(display_, False);
    if (!found || lastXError || attributes.c_class != InputOutput) {
        XCloseDisplay(display_); // no destructor runs for an object never made
        endWith(windowName(options) + (found && !lastXError ? " cannot be drawn in" : " does not exist"));
    }
    visual_ = attributes.visual;
    colormap_ = attributes.colormap ? attributes.colormap : DefaultColormapOfScreen(attributes.screen);
    depth_ = attributes.depth;
    width_ = attributes.width;
    height_ = attributes.height;
}

X11Device::~X11Device() {
    dropImage();
    freeColours();
    if (gc_) XFreeGC(display_, gc_);
    if (opened_ && !windowGone_) {
        XSelectInput(display_, window_, NoEventMask);
        // The window's own background, where it has one, in place of the picture.
        XClearWindow(display_, window_);
    }
    XSync(display_, False);
    XCloseDisplay(display_);
}

bool X11Device::openDisplay() {
    if (opened_) return true;
    // Its size, its contents lost, its end; keys and the pointer are left to whoever made it.
    lastXError = 0;
    XSelectInput(display_, window_, StructureNotifyMask | ExposureMask);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    XSync(display_, False);
    if (lastXError) {
        std::fprintf(stderr, "cheque12: cannot draw in %s\n", windowName(options_).c_str());
        return false;
    }
    opened_ = true;
    followWindowSize(width_, height_);
    if (!image_ && place_.width > 0 && place_.height > 0) { // a window too small shows nothing
        std::fprintf(stderr, "cheque12: cannot draw in %s: %d bits a pixel are not drawn\n",
                     windowName(options_).c_str(), depth_);
        return false;
    }
    if (options_.verbose)
        std::fprintf(stderr, "cheque12: drawing in %s through %s\n", windowName(options_).c_str(),
                     shmAttached_ ? "X shared memory" : "XPutImage");
    return true;
}

// A new size: the picture's new place and scale, and a whole redraw.
void X11Device::followWindowSize(int width, int height) {
    width_ = width;
    height_ = height;
    OutputRect place = centredPicture(width, height);
    if (image_ && place == place_) return;
    place_ = place;
    sourceColumn_.resize(std::max(0, place.width));
    for (int x = 0; x < place.width; ++x) sourceColumn_[x] = x * kScreenWidth / place.width;
    dropImage();
    if (place.width > 0 && place.height > 0) makeImage();
    picture.redrawWanted = true;
}

bool X11Device::makeImage() {
    if (!shmRefused_ && XShmQueryExtension(display_)) {
        image_ = XShmCreateImage(display_, visual_, unsigned(depth_), ZPixmap, nullptr, &shm_,
                                 unsigned(place_.width), unsigned(place_.height));
        if (image_) {
            shm_.shmid = shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * image_->height,
                                IPC_CREAT | 0600);
            void* memory = shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
            if (memory != reinterpret_cast<void*>(-1)) {
                shm_.shmaddr = image_->data = static_cast<char*>(memory);
                shm_.readOnly = True;
                lastXError = 0;
                XShmAttach(display_, &shm_);
                XSync(display_, False);
                shmAttached_ = lastXError == 0;
                if (!shmAttached_) shmdt(memory);
            }
            // Gone once both sides have let go of it, whatever way the program ends.
            if (shm_.shmid >= 0) shmctl(shm_.shmid, IPC_RMID, nullptr);
            if (!shmAttached_) {
                image_->data = nullptr;
                XDestroyImage(image_);
                image_ = nullptr;
                shmRefused_ = true;
            }
        }
    }
    if (!image_) {
        image_ = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0, nullptr,
                              unsigned(place_.width), unsigned(place_.height), 32, 0);
        if (!image_) return false;
        imageMemory_.assign(std::size_t(image_->bytes_per_line) * image_->height, 0);
        image_->data = imageMemory_.data();
    }
    int bits = image_->bits_per_pixel;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        dropImage();
        return false;
    }
    return true;
}

void X11Device::dropImage() {
    if (!image_) return;
    if (shmAttached_) {
        XShmDetach(display_, &shm_);
        XSync(display_, False);
        shmdt(shm_.shmaddr);
        shmAttached_ = false;
    }
    image_->data = nullptr; // ours, not Xlib's to free
    XDestroyImage(image_);
    image_ = nullptr;
    imageMemory_.clear();
}

// The palette's pixel values: worked out from the channel masks on a TrueColor display,
// asked of the window's colour map elsewhere (the nearest the server has, or black).
void X11Device::setColours() {
    if (coloursSet_ && coloursOf_ == *picture.palette) return;
    freeColours();
    for (int a = 0; a < kAttributeCount; ++a) {
        const Rgb6& c = (*picture.palette)[a];
        if (visual_->c_class == TrueColor) {
            colours_[a] = channel(c.red, visual_->red_mask) | channel(c.green, visual_->green_mask) |
                          channel(c.blue, visual_->blue_mask);
            continue;
        }
        XColor colour{};
        colour.red = std::uint16_t(c.red * 65535 / 63);
        colour.green = std::uint16_t(c.green * 65535 / 63);
        colour.blue = std::uint16_t(c.blue * 65535 / 63);
        if (XAllocColor(display_, colormap_, &colour)) {
            colours_[a] = std::uint32_t(colour.pixel);
            allocatedColours_.push_back(colour.pixel);
        } else {
            colours_[a] = std::uint32_t(BlackPixel(display_, DefaultScreen(display_)));
        }
    }
    coloursOf_ = *picture.palette;
    coloursSet_ = true;
    shown_.forget(); // every pixel has its colour anew
}

void X11Device::freeColours() {
    if (!allocatedColours_.empty())
        XFreeColors(display_, colormap_, allocatedColours_.data(), int(allocatedColours_.size()), 0);
    allocatedColours_.clear();
    coloursSet_ = false;
}

void X11Device::show(GivenPicture& given) {
    if (!image_) { // a window too small shows nothing, until it grows
        given.shownVersion = given.latestVersion;
        return;
    }
    setColours();
    if (given.redrawWanted) {
        shown_.forget();
        fillBorders();
        given.redrawWanted = false;
    }
    auto changes = shown_.takeChanges(*given.pixels, *given.palette, *given.rowVersions,
                                       given.latestVersion);
    given.shownVersion = given.latestVersion;
    for (const PictureRect& change : changes) drawRect(change);
    // Shared memory is written again only once the server has read it; without it, the
    // requests need only go out.
    if (shmAttached_)
        XSync(display_, False);
    else
        XFlush(display_);
}

// Black around the picture, the window's own background left nowhere.
void X11Device::fillBorders() {
    XSetForeground(display_, gc_, BlackPixel(display_, DefaultScreen(display_)));
    const OutputRect& p = place_;
    XRectangle borders[] = {
        {0, 0, std::uint16_t(width_), std::uint16_t(p.y)},
        {0, std::int16_t(p.y + p.height), std::uint16_t(width_), std::uint16_t(height_ - p.y - p.height)},
        {0, std::int16_t(p.y), std::uint16_t(p.x), std::uint16_t(p.height)},
        {std::int16_t(p.x + p.width), std::int16_t(p.y), std::uint16_t(width_ - p.x - p.width),
         std::uint16_t(p.height)},
    };
    XFillRectangles(display_, window_, gc_, borders, 4);
}

// One changed rectangle of the picture, scaled into the image and sent.
void X11Device::drawRect(const PictureRect& change) {
    const OutputRect& p = place_;
    // A picture column x starts at this output column, a row y at this output row.
    auto outputX = [&](int x) { return (x * p.width + kScreenWidth - 1) / kScreenWidth; };
    auto outputY = [&](int y) { return (y * p.height + kScreenHeight - 1) / kScreenHeight; };
    int left = outputX(change.x), top = outputY(change.y);
    int width = outputX(change.x + change.width) - left;
    int height = outputY(change.y + change.height) - top;
    if (width <= 0 || height <= 0) return;
    const int bytes = image_->bits_per_pixel / 8;
    const bool swap = (image_->byte_order == LSBFirst) != nativeByteOrderIsLsbFirst();
    const std::uint8_t* lastRow = nullptr;
    int lastSourceRow = -1;
    for (int y = top; y < top + height; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(image_->data) + std::size_t(y) * image_->bytes_per_line +
                    std::size_t(left) * bytes;
        int sourceRow = y * kScreenHeight / p.height;
        if (sourceRow == lastSourceRow) { // the same picture row, scaled up
            std::memcpy(row, lastRow, std::size_t(width) * bytes);
            continue;
        }
        const std::uint8_t* source = &(*picture.pixels)[std::size_t(sourceRow) * kScreenWidth];
        const int* column = &sourceColumn_[left];
        if (bytes == 4 && !swap) {
            auto* target = reinterpret_cast<std::uint32_t*>(row);
            for (int i = 0; i < width; ++i) target[i] = colours_[source[column[i]]];
        } else {
            for (int i = 0; i < width; ++i) {
                std::uint32_t value = colours_[source[column[i]]];
                std::uint8_t* out = row + std::size_t(i) * bytes;
                for (int b = 0; b < bytes; ++b) { // in the image's own byte order
                    int shift = image_->byte_order == LSBFirst ? 8 * b : 8 * (bytes - 1 - b);
                    out[b] = std::uint8_t(value >> shift);
                }
            }
        }
        lastSourceRow = sourceRow;
        lastRow = row;
    }
    if (shmAttached_)
        XShmPutImage(display_, window_, gc_, image_, left, top, p.x + left, p.y + top, unsigned(width),
                     unsigned(height), False);
    else
        XPutImage(display_, window_, gc_, image_, left, top, p.x + left, p.y + top, unsigned(width),
                  unsigned(height));
}

// Takes in what the server has sent; with nothing there and a moment to wait for (nullopt:
// for as long as it takes), sleeps until something comes, the moment does or a signal.
void X11Device::waitForEvents(std::optional<MonotonicTime> until) {
    for (;;) {
        bool handled = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            handleEvent(event);
            handled = true;
        }
        if (handled || endAsked() || (until && Clock::now() >= *until)) return;
        XFlush(display_);
        sleepUntilReadable(ConnectionNumber(display_), until);
    }
}

std::optional<ProgramEnded> X11Device::endAsked() {
    if (int signal = pendingTerminationSignal()) return ProgramEnded{128 + signal, signal};
    if (windowGone_) return ProgramEnded{0};
    return std::nullopt;
}

void X11Device::handleEvent(const XEvent& event) {
    switch (event.type) {
    case ConfigureNotify:
        if (event.xconfigure.window == window_)
            followWindowSize(event.xconfigure.width, event.xconfigure.height);
        break;
    case Expose:
        if (event.xexpose.count == 0) picture.redrawWanted = true;
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == window_) windowGone_ = true; // nothing left to give back
        break;
    default:
        break;
    }
}

void X11Device::beep() {
    if (options_.mute) return;
    XBell(display_, 0); // the display's own bell: a screensaver opens no sound output
    XFlush(display_);
}

LocalTime X11Device::localTime() {
    return localTimeNow();
}

void X11Device::writeTerminal(std::string_view utf8, bool isError) {
    writeToTerminal(utf8, isError);
}



/*
 * Draws a picture of 16 attribute colours on a colour-map X window. show() turns each attribute
 * into an allocated pixel value, scales the picture into a client-side image of the window's size,
 * and sends the whole image or just the changed parts. The image, colours and column table are
 * kept between calls and remade when the size or palette changes, which forces a full redraw.
 * Everything runs on SDL's connection, so the object must be destroyed while that and the window
 * still exist. Without X11 support open() returns nullptr.
 */
#include "devices/sdl/x11_indexed_window.h"

#include <SDL2/SDL_video.h>

#ifdef CHEQUE12_WITH_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Multiplying by 257 repeats the byte in both halves, so the full range is reached: 255 becomes
// 65535 and 128 becomes 32896 (0x8080).
std::uint16_t sixteenBit(std::uint8_t level) {
    return std::uint16_t(eightBitLevel(level) * 257); // the 8-bit level the other paths show
}

} // namespace

struct X11IndexedWindow::Xlib {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    int visualClass = 0;
    Colormap colourMap = 0;
    GC context = nullptr;
    XImage* image = nullptr; // the window's size, made anew when that changes
    unsigned long colours[kAttributeCount] = {};
    std::vector<unsigned long> allocated; // the cells of those that are ours to free
    // Tells a palette never allocated from one that merely equals the initial value of the field
    // below.
    bool coloursAllocated = false;
    Palette palette{};
    OutputRect place{};
    // For each output column, counted from the picture's left edge, the picture column it shows.
    std::vector<int> sourceColumn;
};

// A null display name makes Xlib use the DISPLAY setting. If the driver is not x11 or no
// connection can be had, the defaults stand: colour, and no colour map.
DisplayVisual askDisplayVisual() {
    DisplayVisual answer;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11") return answer;
    Display* display = XOpenDisplay(nullptr); // SDL's connection comes with a window only
    if (!display) return answer;
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    answer.showsColour = visual->c_class != StaticGray && visual->c_class != GrayScale;
    if (visual->c_class == PseudoColor || visual->c_class == StaticColor) answer.colourMapId = visual->visualid;
    // The visual belongs to this connection, so its class and id are read before closing.
    XCloseDisplay(display);
    return answer;
}

std::unique_ptr<X11IndexedWindow> X11IndexedWindow::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto x = std::make_unique<Xlib>();
    x->display = info.info.x11.display;
    x->window = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x->display, x->window, &attributes)) return nullptr;
    x->visual = attributes.visual;
    x->depth = attributes.depth;
    x->visualClass = attributes.visual->c_class;
    // Later code relies on this test: describe() takes whatever is not PseudoColor for
    // StaticColor.
    if (x->visualClass != PseudoColor && x->visualClass != StaticColor) return nullptr;
    // In the default colour map the colours show whether or not anyone installs the
    // window's own map, as a window manager would on focus.
    const int screen = XScreenNumberOfScreen(attributes.screen);
    if (x->visual == DefaultVisual(x->display, screen)) {
        x->colourMap = DefaultColormap(x->display, screen);
        XSetWindowColormap(x->display, x->window, x->colourMap);
    } else {
        x->colourMap = attributes.colormap;
    }
    x->context = XCreateGC(x->display, x->window, 0, nullptr);
    return std::unique_ptr<X11IndexedWindow>(new X11IndexedWindow(std::move(x)));
}

X11IndexedWindow::X11IndexedWindow(std::unique_ptr<Xlib> x) : x_(std::move(x)) {}

// The colours and the graphics context are freed on SDL's connection, which itself is left open.
X11IndexedWindow::~X11IndexedWindow() {
    if (x_->image) XDestroyImage(x_->image);
    freeColours();
    XFreeGC(x_->display, x_->context);
}

std::string X11IndexedWindow::describe() const {
    return std::to_string(x_->depth) + "-bit " + (x_->visualClass == PseudoColor ? "PseudoColor" : "StaticColor");
}

// Safe to repeat, as the list is emptied. A colour that two attributes share is listed twice,
// matching the two XAllocColor calls that the server counted.
void X11IndexedWindow::freeColours() {
    if (!x_->allocated.empty())
        XFreeColors(x_->display, x_->colourMap, x_->allocated.data(), int(x_->allocated.size()), 0);
    x_->allocated.clear();
}

// Each of the 16 colours as the nearest the colour map can give: exactly, where it has
// cells free, as a PseudoColor map of 256 cells does.
void X11IndexedWindow::allocateColours(const Palette& palette) {
    if (x_->coloursAllocated && palette == x_->palette) return;
    // The old cells are given back first, so that a nearly full map has room for the new palette.
    freeColours();
    for (int a = 0; a < kAttributeCount; ++a) {
        XColor colour{};
        colour.red = sixteenBit(palette[a].red);
        colour.green = sixteenBit(palette[a].green);
        colour.blue = sixteenBit(palette[a].blue);
        colour.flags = DoRed | DoGreen | DoBlue;
        if (!XAllocColor(x_->display, x_->colourMap, &colour)) { // the map is full: black or white
            // Light means the three levels add up to more than 96: 40, 40, 40 gives 120 and white,
            // while 63, 0, 0 gives 63 and black. These pixels are not allocated here, so they stay
            // off the list to free.
            const bool light = palette[a].red + palette[a].green + palette[a].blue > 3 * 32;
            colour.pixel = light ? WhitePixel(x_->display, DefaultScreen(x_->display))
                                 : BlackPixel(x_->display, DefaultScreen(x_->display));
        } else {
            x_->allocated.push_back(colour.pixel);
        }
        x_->colours[a] = colour.pixel;
    }
    x_->palette = palette;
    x_->coloursAllocated = true;
}

void X11IndexedWindow::show(const Framebuffer& pixels, const Palette& palette,
                            const std::vector<PictureRect>& changes, bool wholeWindow, int width,
                            int height) {
    Xlib& x = *x_;
    if (width <= 0 || height <= 0) return;
    // The image stores pixel values, not attributes, so new colours need every pixel filled again.
    // The test must come before allocateColours(), which overwrites the palette compared here.
    if (palette != x.palette || !x.coloursAllocated) wholeWindow = true;
    allocateColours(palette);
    if (!x.image || x.image->width != width || x.image->height != height) {
        if (x.image) XDestroyImage(x.image);
        // Created without data because bytes_per_line, padded to 32 bits, is known only once Xlib
        // has worked it out.
        x.image = XCreateImage(x.display, x.visual, unsigned(x.depth), ZPixmap, 0, nullptr, unsigned(width),
                               unsigned(height), 32, 0);
        if (!x.image) return;
        // XDestroyImage frees the pixels with free().
        x.image->data = static_cast<char*>(std::calloc(std::size_t(x.image->bytes_per_line), std::size_t(height)));
        wholeWindow = true;
    }
    OutputRect place = centredPicture(width, height);
    if (!(place == x.place) || int(x.sourceColumn.size()) != place.width) {
        x.place = place;
        x.sourceColumn.resize(place.width);
        // At twice the width, output columns 0 and 1 both read picture column 0, and columns 2 and
        // 3 read column 1.
        for (int i = 0; i < place.width; ++i) x.sourceColumn[i] = i * kScreenWidth / place.width;
        wholeWindow = true;
    }
    // Rounds up to find the first output column that shows px, the inverse of the rounding down in
    // sourceColumn. Were kScreenWidth 320 and place.width 480, px 1 would give (480 + 319) / 320 =
    // 2; column 2 reads 2 * 320 / 480 = 1, while column 1 still reads 0. Neighbouring changes thus
    // meet without gap or overlap.
    auto outputX = [&](int px) { return place.x + (px * place.width + kScreenWidth - 1) / kScreenWidth; };
    auto outputY = [&](int py) { return place.y + (py * place.height + kScreenHeight - 1) / kScreenHeight; };
    // The picture's pixels in output rows top to bottom, columns left to right.
    auto fill = [&](int left, int top, int right, int bottom) {
        for (int oy = top; oy < bottom; ++oy) {
            const int sourceRow = (oy - place.y) * kScreenHeight / place.height;
            char* row = x.image->data + std::size_t(oy) * x.image->bytes_per_line;
            for (int ox = left; ox < right; ++ox) {
                unsigned long value = x.colours[pixels[sourceRow * kScreenWidth + x.sourceColumn[ox - place.x]]];
                // One byte a pixel can be stored directly; XPutPixel handles the other layouts and
                // byte orders.
                if (x.image->bits_per_pixel == 8)
                    row[ox] = char(value);
                else
                    XPutPixel(x.image, ox, oy, value);
            }
        }
    };
    if (wholeWindow) {
        // Black around the picture, as the other paths have it.
        const unsigned long black = BlackPixel(x.display, DefaultScreen(x.display));
        if (x.image->bits_per_pixel == 8) {
            std::memset(x.image->data, int(black), std::size_t(x.image->bytes_per_line) * height);
        } else {
            for (int oy = 0; oy < height; ++oy)
                for (int ox = 0; ox < width; ++ox) XPutPixel(x.image, ox, oy, black);
        }
        fill(place.x, place.y, place.x + place.width, place.y + place.height);
        XPutImage(x.display, x.window, x.context, x.image, 0, 0, 0, 0, unsigned(width), unsigned(height));
    } else {
        for (const PictureRect& change : changes) {
            const int left = outputX(change.x), top = outputY(change.y);
            const int right = outputX(change.x + change.width), bottom = outputY(change.y + change.height);
            // In a picture scaled down, a narrow change may own no output column or row, leaving
            // nothing to send.
            if (right <= left || bottom <= top) continue;
            fill(left, top, right, bottom);
            XPutImage(x.display, x.window, x.context, x.image, left, top, left, top, unsigned(right - left),
                      unsigned(bottom - top));
        }
    }
    // Sends the requests off without waiting for the server to carry them out.
    XFlush(x.display);
}

#else // no X11: SDL's own paths are all there is

// The unique_ptr member needs a complete type where the constructor and destructor are defined.
struct X11IndexedWindow::Xlib {};

DisplayVisual askDisplayVisual() {
    return {};
}
std::unique_ptr<X11IndexedWindow> X11IndexedWindow::open(SDL_Window*) {
    return nullptr;
}
X11IndexedWindow::X11IndexedWindow(std::unique_ptr<Xlib> x) : x_(std::move(x)) {}
X11IndexedWindow::~X11IndexedWindow() = default;
std::string X11IndexedWindow::describe() const {
    return "";
}
void X11IndexedWindow::allocateColours(const Palette&) {}
void X11IndexedWindow::freeColours() {}
void X11IndexedWindow::show(const Framebuffer&, const Palette&, const std::vector<PictureRect>&, bool, int, int) {}

#endif

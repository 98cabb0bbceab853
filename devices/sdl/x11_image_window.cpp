#include "devices/sdl/x11_image_window.h"

#ifdef CHEQUE12_WITH_XLIB
#include "devices/xlib/xlib_presenter.h"

#include <SDL2/SDL_syswm.h>

struct X11ImageWindow::Xlib {
    Display* display = nullptr; // our own connection, not SDL's
    std::unique_ptr<XlibPresenter> presenter;
    std::string visual; // a colour map's depth and class; empty for true colour
    ~Xlib() {
        presenter.reset();
        if (display) XCloseDisplay(display);
    }
};

std::unique_ptr<X11ImageWindow> X11ImageWindow::open(SDL_Window* window, GivenPicture& given) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto x = std::make_unique<Xlib>();
    x->display = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (!x->display) return nullptr;
    const Window id = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x->display, id, &attributes)) return nullptr;
    const int visualClass = attributes.visual->c_class;
    if (visualClass == StaticGray || visualClass == GrayScale) return nullptr;
    if (visualClass == PseudoColor || visualClass == StaticColor) {
        x->visual = std::to_string(attributes.depth) + "-bit " +
                    (visualClass == PseudoColor ? "PseudoColor" : "StaticColor");
        // In the default colour map the colours show whether or not anyone installs the
        // window's own map, as a window manager would on focus.
        if (attributes.visual == DefaultVisualOfScreen(attributes.screen)) {
            attributes.colormap = DefaultColormapOfScreen(attributes.screen);
            XSetWindowColormap(x->display, id, attributes.colormap);
        }
    }
    // No events are asked for on this connection: what comes is the server's word alone.
    x->presenter =
        std::make_unique<XlibPresenter>(x->display, id, attributes, [](const XEvent&) {});
    x->presenter->followWindowSize(attributes.width, attributes.height, given);
    return std::unique_ptr<X11ImageWindow>(new X11ImageWindow(std::move(x)));
}

void X11ImageWindow::show(GivenPicture& given, int width, int height) {
    x_->presenter->followWindowSize(width, height, given);
    x_->presenter->show(given);
}

std::string X11ImageWindow::describe() const {
    return std::string(x_->presenter->sharesMemory() ? "X shared-memory images" : "Xlib images") +
           (x_->visual.empty() ? " on x11" : " on an " + x_->visual + " display");
}

#else // without Xlib's shared memory: SDL's window surface

struct X11ImageWindow::Xlib {};
std::unique_ptr<X11ImageWindow> X11ImageWindow::open(SDL_Window*, GivenPicture&) {
    return nullptr;
}
void X11ImageWindow::show(GivenPicture&, int, int) {}
std::string X11ImageWindow::describe() const {
    return {};
}

#endif

X11ImageWindow::X11ImageWindow(std::unique_ptr<Xlib> x) : x_(std::move(x)) {}
X11ImageWindow::~X11ImageWindow() = default;
